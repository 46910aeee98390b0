/*
 * Works out how many pixels a canvas unit covers, and numbers canvases as they awake so that equal
 * sorting orders keep creation order.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/render/Screen.h"
#include "platform/ui/EventSystem.h"

RL_COMPONENT(Canvas, "Canvas");
RL_COMPONENT(CanvasGroup, "CanvasGroup");

namespace {
uint64_t g_canvasOrder = 0;
}

void Canvas::Awake() {
    order_ = ++g_canvasOrder;
    // Creates the event system if needed; it lays out and draws the canvases.
    EventSystem::Get();
}
void Canvas::OnEnable() {}
void Canvas::OnDisable() {}

float Canvas::ScaleFor(int w, int h) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1.0f;
    float lw = std::log2(static_cast<float>(w) / referenceResolution.x);
    float lh = std::log2(static_cast<float>(h) / referenceResolution.y);
    float m = Mathf::Clamp01(matchWidthOrHeight);
    // Blending logarithms gives a geometric mean: 2560x720 against 1280x720 at 0.5 is 2^0.5, about
    // 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

float Canvas::currentScale() const { return ScaleFor(Screen::width(), Screen::height()); }

Rect Canvas::CanvasRect() const {
    float s = currentScale();
    return {0, 0, Screen::width() / s, Screen::height() / s};
}
