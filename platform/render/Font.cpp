/*
 * Turns a TrueType file into a glyph atlas and lays text out as textured quads. Load must succeed
 * first: it bakes a fixed set of characters at one size, and measuring and layout scale those
 * metrics to the size asked for. Text is decoded by NextCodepoint, looked up by Find, and split
 * into lines by ForEachLine. Default keeps one shared font per style and falls back from bold to
 * normal.
 */
#include "platform/render/Font.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include <stb/stb_truetype.h>

#include "platform/core/Log.h"
#include "platform/data/Resources.h"

namespace {
constexpr int kAtlas = 1024;
constexpr float kBake = 56.0f;  // pixels per line in the atlas
std::atomic<uint64_t> g_fontId{1};

struct Range {
    uint32_t first, count;
};
// Load appends glyphs in this order and Find computes its index from the same table, so both
// follow any edit here. The first range must keep '?', which stands in for characters that have no
// glyph.
constexpr Range kRanges[] = {{32, 95}, {160, 96}, {0x2014, 1}, {0x2018, 2}, {0x201C, 2}, {0x2022, 1}, {0x20AC, 1}};
}  // namespace

// Decodes one UTF-8 sequence at i and moves i past it; i must be below s.size(). A bad lead byte
// or a broken sequence yields U+FFFD and skips a single byte, so decoding resumes at the next byte
// and the caller's loop always advances.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // bytes to follow. For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
    uint32_t cp = c & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        size_t at = i + static_cast<size_t>(k);
        if (at >= s.size() || (byte(at) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(at) & 0x3Fu);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

std::vector<std::string> Font::SearchPaths(FontStyle style) {
    std::string file = style == FontStyle::Bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::vector<std::string> out;
    if (auto p = Resources::Resolve("fonts/" + file)) out.push_back(*p);
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/", "/usr/share/fonts/dejavu/",
                            "/usr/local/share/fonts/"})
        out.push_back(std::string(dir) + file);
    return out;
}

// Loaded fonts stay in the static map, so the returned pointer remains valid for later callers. A
// failed style is remembered as well, which keeps each later call from probing the disk and
// logging again.
Font* Font::Default(FontStyle style) {
    static std::map<int, std::unique_ptr<Font>> fonts;
    static std::map<int, bool> failed;
    int key = static_cast<int>(style);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second.get();
    if (failed[key]) return style == FontStyle::Bold ? Default(FontStyle::Normal) : nullptr;
    auto f = std::make_unique<Font>();
    std::string tried;
    for (const std::string& p : SearchPaths(style)) {
        tried += (tried.empty() ? "" : ", ") + p;
        if (f->Load(p)) {
            Font* raw = f.get();
            fonts[key] = std::move(f);
            return raw;
        }
    }
    failed[key] = true;
    // A missing bold face is not an error in itself; the message below appears only when the
    // normal face fails too.
    if (style == FontStyle::Bold) return Default(FontStyle::Normal);
    Log::Error("Font: DejaVu Sans not found (tried {}); install fonts-dejavu-core (tools/setup). Text is not drawn.",
               tried);
    return nullptr;
}

bool Font::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened fails quietly, since Default tries several paths in turn.
    if (!in) return false;
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    // info points into ttf rather than copying it, so the buffer has to outlive the metric calls
    // at the end.
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        Log::Error("Font: {} is not a TrueType font", path);
        return false;
    }
    atlas_.assign(static_cast<size_t>(kAtlas) * kAtlas, 0);
    stbtt_pack_context pc;
    // One byte of coverage per pixel, rows packed tightly, with 2 pixels of padding so that
    // filtering does not bleed between neighbouring glyphs.
    if (!stbtt_PackBegin(&pc, atlas_.data(), kAtlas, kAtlas, 0, 2, nullptr)) return false;
    glyphs_.clear();
    codepoints_.clear();
    for (const Range& r : kRanges) {
        std::vector<stbtt_packedchar> chars(r.count);
        stbtt_PackFontRange(&pc, ttf.data(), 0, kBake, static_cast<int>(r.first), static_cast<int>(r.count), chars.data());
        for (uint32_t k = 0; k < r.count; ++k) {
            stbtt_aligned_quad q;
            float x = 0, y = 0;
            // With the pen at 0, 0 the quad holds offsets from the baseline origin, with y growing
            // downwards; Layout flips it.
            stbtt_GetPackedQuad(chars.data(), kAtlas, kAtlas, static_cast<int>(k), &x, &y, &q, 0);
            glyphs_.push_back({q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, chars[k].xadvance});
            codepoints_.push_back(r.first + k);
        }
    }
    stbtt_PackEnd(&pc);
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    // The same pixel height as the packed glyphs, so the line metrics and the quads share one
    // scale.
    float s = stbtt_ScaleForPixelHeight(&info, kBake);
    ascent_ = asc * s;
    descent_ = desc * s;
    lineGap_ = gap * s;
    bakeSize_ = kBake;
    atlasSize_ = kAtlas;
    path_ = path;
    // Each successful load takes a new id, so loading again into the same object changes it.
    id_ = g_fontId++;
    return true;
}

const Font::Glyph* Font::Find(uint32_t cp) const {
    // Ranges are few and sorted; a linear walk over them is enough.
    size_t base = 0;
    for (const Range& r : kRanges) {
        // base counts the glyphs of the ranges already passed: for U+20AC it is 95 + 96 + 1 + 2 +
        // 2 + 1 = 197.
        if (cp >= r.first && cp < r.first + r.count) return &glyphs_[base + (cp - r.first)];
        base += r.count;
    }
    return nullptr;
}

// Returns the width of the widest line, summing advances without kerning. The last line has no
// newline to close it, so the final max takes it in.
float Font::MeasureWidth(std::string_view text, float size) const {
    float s = size / bakeSize_, w = 0, best = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            best = std::max(best, w);
            w = 0;
            continue;
        }
        const Glyph* g = Find(cp);
        if (!g) g = Find('?');
        if (g) w += g->advance * s;
    }
    return std::max(best, w);
}

// Calls line once per output line with a view into text, so nothing is copied. Empty text still
// gives one empty line, and so does the end of a text that closes with a newline.
template <class F>
void Font::ForEachLine(std::string_view text, float size, float boxW, bool wrap, F&& line) const {
    // Hard breaks, then (with wrap) at the last space that keeps a line inside the box. A wrapped line is
    // the words from its first to its last with the single spaces between them, so it is a piece of the
    // paragraph and is measured by carrying the sum on from one word to the next, glyph by glyph, in the
    // order a measure of the whole line would add them.
    const float s = size / bakeSize_;
    auto advance = [&](uint32_t cp) {
        const Glyph* g = Find(cp);
        if (!g) g = Find('?');
        return g ? g->advance * s : 0.0f;
    };
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!wrap || boxW <= 0) {
            line(para);
        } else {
            size_t curBegin = 0, curEnd = 0;  // the line so far: para[curBegin, curEnd), empty when equal
            float curWidth = 0;
            size_t p = 0;
            while (p <= para.size()) {
                size_t sp = para.find(' ', p);
                const size_t wordEnd = sp == std::string_view::npos ? para.size() : sp;
                // While the line is empty a word is taken whatever its width, so a word wider than
                // the box gets a line of its own and is never split. Leading spaces fall away,
                // because curBegin moves on to the next word.
                const bool curEmpty = curEnd == curBegin;
                // The width of the line with this word added: the line's own sum carried on.
                float trial = curEmpty ? 0.0f : curWidth + advance(' ');
                for (size_t i = p; i < wordEnd;) trial += advance(NextCodepoint(para.substr(0, wordEnd), i));
                // With a box of 100, words of 40 and spaces of 10, "aa bb cc" grows to 40, then
                // 90; the third word would make 140, so "aa bb" is emitted and "cc" starts the
                // next line.
                if (!curEmpty && trial > boxW) {
                    line(para.substr(curBegin, curEnd - curBegin));
                    curBegin = p;
                    curEnd = wordEnd;
                    curWidth = 0;
                    // trial still includes the old line and the space, so the word is measured
                    // afresh from zero.
                    for (size_t i = p; i < wordEnd;) curWidth += advance(NextCodepoint(para.substr(0, wordEnd), i));
                } else {
                    if (curEmpty) curBegin = p;
                    curEnd = wordEnd;
                    curWidth = trial;
                }
                if (sp == std::string_view::npos) break;
                p = sp + 1;
            }
            line(para.substr(curBegin, curEnd - curBegin));
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

TextLayout Font::Layout(std::string_view text, float size, TextAnchor anchor, float boxW, float boxH, bool wrap,
                        float lineSpacing) const {
    TextLayout out;
    Layout(out, text, size, anchor, boxW, boxH, wrap, lineSpacing);
    return out;
}

// Runs ForEachLine twice, because the top of the block depends on the line count. Both passes need
// the same arguments, or the lines would not match the count. Clearing out first lets a caller
// reuse the object between calls.
void Font::Layout(TextLayout& out, std::string_view text, float size, TextAnchor anchor, float boxW, float boxH,
                  bool wrap, float lineSpacing) const {
    out.quads.clear();
    out.width = out.height = 0;
    out.lines = 0;
    if (bakeSize_ <= 0 || size <= 0) return;
    float s = size / bakeSize_;
    int lineCount = 0;
    ForEachLine(text, size, boxW, wrap, [&](std::string_view) { ++lineCount; });
    // Anchors form a three by three grid read row by row from the top left: value 5 gives column 2
    // and row 1, so right aligned and vertically centred.
    int col = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    float fx = col * 0.5f, gy = row * 0.5f;
    float advance = size * lineSpacing;
    // The last line adds its size, not a full advance: three lines of size 20 at spacing 1.2 make
    // 2 * 24 + 20 = 68.
    float blockH = lineCount == 0 ? 0 : (static_cast<float>(lineCount) - 1) * advance + size;
    // y grows upwards from the bottom of the box. For a box of 100 and a block of 68, top is 100,
    // 84 or 68 for the upper, middle and lower rows.
    float top = boxH * (1 - gy) + blockH * gy;
    float lineTopToBaseline = ascent_ * s;
    size_t li = 0;
    ForEachLine(text, size, boxW, wrap, [&](std::string_view line) {
        float lw = MeasureWidth(line, size);
        // Each line is aligned on its own; one wider than the box gets a negative x when centred
        // or right aligned.
        float x = (boxW - lw) * fx;
        float baseline = top - lineTopToBaseline - static_cast<float>(li) * advance;
        for (size_t i = 0; i < line.size();) {
            uint32_t cp = NextCodepoint(line, i);
            const Glyph* g = Find(cp);
            if (!g) g = Find('?');
            if (!g) continue;
            // Blank glyphs add no quad but still move the pen. Subtracting the y offsets from the
            // baseline turns them upwards, so the lower edge comes from y1 and is paired with v1.
            if (cp != ' ' && g->x1 > g->x0)
                out.quads.push_back({x + g->x0 * s, baseline - g->y1 * s, x + g->x1 * s, baseline - g->y0 * s, g->u0,
                                     g->v1, g->u1, g->v0});
            x += g->advance * s;
        }
        out.width = std::max(out.width, lw);
        ++li;
    });
    out.height = blockH;
    out.lines = lineCount;
}
