/*
 * Lays out a label's string with the default font of its style and adds one quad per glyph to the
 * UI mesh, after any shadow quads. The layout is redone on each Populate call into the reused
 * layout_.
 */
#include "platform/ui/Text.h"

#include <algorithm>

RL_COMPONENT(Text, "Text");

float Text::preferredWidth() const {
    Font* f = Font::Default(fontStyle);
    return f ? f->MeasureWidth(text, static_cast<float>(fontSize)) : 0.0f;
}

void Text::Populate(UIMesh& mesh, const Rect& r, const Mat4& m) {
    if (text.empty()) return;
    Font* font = Font::Default(fontStyle);
    if (!font) return;
    float size = static_cast<float>(std::max(1, fontSize));
    bool wrap = !horizontalOverflow;
    TextLayout& lay = layout_;
    // Room for a label somewhat longer than most: a glyph is at most one byte of the text.
    lay.quads.reserve(std::max<size_t>(32, text.size()));
    font->Layout(lay, text, size, alignment, r.width, r.height, wrap, lineSpacing);
    if (bestFit) {
        float lo = static_cast<float>(std::max(1, minSize));
        // Wrapping depends on the size, so each step lays the text out again, one unit smaller.
        // The layout at minSize is kept even if it still overflows.
        while (size > lo && (lay.height > r.height || lay.width > r.width + 0.5f)) {
            size = std::max(lo, size - 1);
            font->Layout(lay, text, size, alignment, r.width, r.height, wrap, lineSpacing);
        }
    }
    TextureRef tex{"", font};
    auto draw = [&](float dx, float dy, const Color& c) {
        for (const GlyphQuad& g : lay.quads)
            mesh.Quad(m, r.x + g.x0 + dx, r.y + g.y0 + dy, r.x + g.x1 + dx, r.y + g.y1 + dy, g.u0, g.v0, g.u1, g.v1,
                      c, tex, true);
    };
    if (outlineColor.a > 0) {
        // Uses the size after shrinking: up to 24 the offset is 1 unit, at 48 it is 2.
        float o = std::max(1.0f, size / 24.0f);
        // Multiplying by the drawn alpha makes the shadow fade with the label.
        draw(o, -o, {outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * drawnColor().a});
    }
    draw(0, 0, drawnColor());
}
