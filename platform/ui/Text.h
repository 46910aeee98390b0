#pragma once
// A UI text label in the game's font. `fontSize` is the line height in canvas units; lines wrap at the
// rectangle's width unless `horizontalOverflow` is set, and `alignment` places the block in the rectangle.
// A label with `bestFit` shrinks its size (down to `minSize`) until the text fits.
#include <string>

#include "platform/data/Registry.h"
#include "platform/render/Font.h"
#include "platform/ui/Graphic.h"

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 24;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
    bool horizontalOverflow = false;  // true: no wrapping
    bool bestFit = false;
    int minSize = 10;
    Color outlineColor{0, 0, 0, 0};   // a drop shadow one unit down-right when its alpha > 0

    template <class V> void Fields(V& v) {
        v("text", text);
        v("color", color);
        v("raycastTarget", raycastTarget);
        v("fontSize", fontSize);
        v("fontStyle", fontStyle);
        v("alignment", alignment);
        v("lineSpacing", lineSpacing);
        v("horizontalOverflow", horizontalOverflow);
        v("bestFit", bestFit);
        v("minSize", minSize);
        v("shadowColor", outlineColor);
    }
    Text() { raycastTarget = false; }
    void Populate(UIMesh& mesh, const Rect& r, const Mat4& toScreen) override;
    // Width of the text on one line at fontSize, in canvas units (0 without a font).
    float preferredWidth() const;

private:
    TextLayout layout_;  // the last layout's glyphs: laid out every frame into the same array
};
