#pragma once
// The root of a UI: its RectTransform children are laid out over the whole screen and drawn on top of
// every camera, in hierarchy order (a later sibling draws over an earlier one and gets the pointer first).
// Canvases draw in `sortingOrder`, then creation order.
//
// Scaling: with ScaleWithScreenSize the canvas is `referenceResolution` units in size, stretched to the
// screen by blending the width and height ratios (`matchWidthOrHeight` 0 = width, 1 = height, in log space);
// with ConstantPixelSize one unit is `scaleFactor` pixels.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"
#include "platform/render/Camera.h"

enum class CanvasScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
RL_ENUM_NAMES(CanvasScaleMode, "ConstantPixelSize", "ScaleWithScreenSize");

class Canvas : public Component {
public:
    int sortingOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1.0f;  // ConstantPixelSize

    template <class V> void Fields(V& v) {
        v("sortingOrder", sortingOrder);
        v("scaleMode", scaleMode);
        v("referenceResolution", referenceResolution);
        v("matchWidthOrHeight", matchWidthOrHeight);
        v("scaleFactor", scaleFactor);
    }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Pixels per canvas unit for a screen of this size.
    float ScaleFor(int screenWidth, int screenHeight) const;
    // The canvas rectangle in canvas units for the current screen.
    Rect CanvasRect() const;
    float currentScale() const;
    uint64_t order() const { return order_; }

private:
    uint64_t order_ = 0;
};

// Fades and blocks a whole UI subtree: alpha multiplies every graphic below, and with `interactable` or
// `blocksRaycasts` off the subtree takes no pointer input.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    template <class V> void Fields(V& v) {
        v("alpha", alpha);
        v("interactable", interactable);
        v("blocksRaycasts", blocksRaycasts);
    }
};
