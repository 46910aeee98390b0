#pragma once
// The layout rectangle of a UI element, relative to its parent's rectangle (or to the canvas for a top
// element). Canvas units, y up, origin at the bottom-left of the canvas:
//   anchorMin/anchorMax  corners of the anchor box, as fractions of the parent rectangle
//   pivot                point of the rectangle (fractions of its size) that anchoredPosition places and
//                        that rotation and scale turn about
//   anchoredPosition     the pivot's offset from the anchor box's pivot point
//   sizeDelta            the rectangle's size minus the anchor box's size
// The object's local rotation about Z and local X/Y scale apply around the pivot; children follow.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"
#include "platform/render/Camera.h"

class Canvas;

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    template <class V> void Fields(V& v) {
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
        v("pivot", pivot);
        v("anchoredPosition", anchoredPosition);
        v("sizeDelta", sizeDelta);
    }

    // The rectangle in the parent's space (canvas units, before this element's rotation and scale).
    Rect LocalRect(const Rect& parentRect) const;
    // The rectangle in canvas units as laid out in the last UI pass, ignoring rotation.
    Rect rect() const;
    // Canvas units -> screen pixels for this element (rotation, scale and the canvas scale included),
    // as of the last UI pass.
    const Mat4& canvasToScreen() const {
        LaidOut();
        return toScreen_;
    }
    // Whether a screen point (pixels, bottom-left origin) falls inside the rectangle.
    bool ContainsScreenPoint(const Vec2& screen) const;
    // The four corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    void GetScreenCorners(Vec2 out[4]) const;
    // Convenience setters that keep the other edges in place.
    void SetSizeWithCurrentAnchors(bool horizontal, float size);
    Canvas* canvas() const;

    // Layout pass bookkeeping (the UI system).
    void SetLayout(const Rect& r, const Mat4& toScreen) {
        rect_ = r;
        toScreen_ = toScreen;
    }

private:
    // Brings the layout up to date for a reader where the UI system leaves it to the first one (headless).
    void LaidOut() const;
    Rect rect_;
    Mat4 toScreen_;
};
