#pragma once
// Base of everything a canvas draws: a colour, whether it takes pointer hits, and the quads it adds to
// the overlay. A graphic is drawn while its component is enabled and its object active.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/RenderBackend.h"

class RectTransform;

// Accumulates one canvas's quads; batches by texture in draw order.
class UIMesh {
public:
    explicit UIMesh(OverlayDrawList& list) : list_(list) {}
    // A quad in canvas units; the element's matrix maps it to the screen. uv corners (u0,v0)-(u1,v1).
    void Quad(const Mat4& toScreen, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
              float v1, const Color& c, const TextureRef& tex, bool alphaTexture = false);
    // A quad by its four screen corners (bottom-left, top-left, top-right, bottom-right).
    void QuadCorners(const Vec2 p[4], const Vec2 uv[4], const Color& c, const TextureRef& tex,
                     bool alphaTexture = false);
    void Triangle(const Vec2 p[3], const Vec2 uv[3], const Color& c, const TextureRef& tex);
    float alpha = 1.0f;  // group alpha applied to every colour

private:
    OverlayCommand& Command(const TextureRef& tex, bool alphaTexture);
    OverlayDrawList& list_;
};

class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;  // takes pointer hits

    RectTransform* rectTransform() const;
    // Adds this graphic's quads for its rectangle `r` (canvas units) drawn through `toScreen`. `tint`
    // multiplies the colour (the state tints of selectables).
    virtual void Populate(UIMesh& mesh, const Rect& r, const Mat4& toScreen) = 0;
    Color tint = Color::white();
    Color drawnColor() const {
        return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
    }
};
