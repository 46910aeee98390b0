#pragma once
// Text: the game's one font (DejaVu Sans from Debian's fonts-dejavu-core, found at run time, or a .ttf under
// assets/fonts/), baked once into a glyph atlas, and the layout of a string into glyph quads. Used by the
// UI labels and the 3D text meshes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/data/Codec.h"

// Where text sits relative to its anchor point (3D text) or inside its rectangle (UI labels).
enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};
RL_ENUM_NAMES(TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight");
enum class FontStyle { Normal = 0, Bold = 1 };
RL_ENUM_NAMES(FontStyle, "Normal", "Bold");

// One glyph of laid-out text: a quad in layout units (y up, origin at the anchor) and its atlas texels.
struct GlyphQuad {
    float x0, y0, x1, y1;  // position
    float u0, v0, u1, v1;  // atlas coordinates, 0..1
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    float width = 0, height = 0;  // of the whole block
    int lines = 0;
};

class Font {
public:
    // The default font (regular or bold), loaded on first use. nullptr, with one error line naming the
    // paths tried, when no font file is found.
    static Font* Default(FontStyle style = FontStyle::Normal);
    // Paths searched for the default font, in order.
    static std::vector<std::string> SearchPaths(FontStyle style);

    // Lays out UTF-8 `text` at `size` units per line inside a box of `boxWidth` x `boxHeight` (0 = no box:
    // the anchor is a point). Lines break at '\n' and, with wrap, at spaces beyond the box width.
    TextLayout Layout(std::string_view text, float size, TextAnchor anchor, float boxWidth = 0,
                      float boxHeight = 0, bool wrap = false, float lineSpacing = 1.0f) const;
    // The same into `out`, whose quad array keeps its capacity: a label laid out every frame allocates
    // nothing once its array has grown to the text's length.
    void Layout(TextLayout& out, std::string_view text, float size, TextAnchor anchor, float boxWidth = 0,
                float boxHeight = 0, bool wrap = false, float lineSpacing = 1.0f) const;
    float MeasureWidth(std::string_view text, float size) const;

    // The atlas: 8-bit coverage, atlasSize x atlasSize.
    const std::vector<uint8_t>& atlas() const { return atlas_; }
    int atlasSize() const { return atlasSize_; }
    uint64_t id() const { return id_; }
    const std::string& path() const { return path_; }

    bool Load(const std::string& path);  // bakes the atlas; false when the file cannot be used

private:
    struct Glyph {
        float x0, y0, x1, y1;  // quad relative to the pen, pixels at bake size, y down
        float u0, v0, u1, v1;
        float advance;
    };
    const Glyph* Find(uint32_t codepoint) const;
    // Calls `line(text)` for every line of `text` as Layout breaks it, in order.
    template <class F> void ForEachLine(std::string_view text, float size, float boxWidth, bool wrap, F&& line) const;
    std::string path_;
    std::vector<uint8_t> atlas_;
    int atlasSize_ = 0;
    float bakeSize_ = 0, ascent_ = 0, descent_ = 0, lineGap_ = 0;
    std::vector<Glyph> glyphs_;        // printable ASCII and Latin-1, by index
    std::vector<uint32_t> codepoints_;
    uint64_t id_ = 0;
};

// Decodes one UTF-8 code point at `i` and advances it; invalid bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i);
