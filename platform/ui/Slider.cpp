/*
 * Keeps one value within its limits and mirrors it in the anchors of the fill and handle. Pointer
 * positions become a fraction along the rectangle, then pass through SetNormalizedValue and
 * SetValue, so dragging and code share the same clamping and notification. Start cleans the loaded
 * value without notifying.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/core/GameObject.h"

RL_COMPONENT(Slider, "Slider");

float Slider::Clean(float v) const {
    // The limits may be given in reverse order; NaN and infinities become the lower one.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (!std::isfinite(v)) v = lo;
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

float Slider::normalizedValue() const {
    // Equal limits would divide by zero below.
    if (maxValue == minValue) return 0.0f;
    return Mathf::Clamp01((value_ - minValue) / (maxValue - minValue));
}

// Reversed limits work too: from 10 to 0, a t of 0.25 gives 7.5, which normalizedValue turns back
// into 0.25.
void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * Mathf::Clamp01(t)); }

void Slider::SetValue(float v) {
    float c = Clean(v);
    // An unchanged value still refreshes the anchors, since the limits or direction may have
    // changed, but runs no handlers.
    if (c == value_) {
        UpdateVisuals();
        return;
    }
    value_ = c;
    UpdateVisuals();
    onValueChanged.Invoke(c);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clean(v);
    UpdateVisuals();
}

void Slider::Start() {
    value_ = Clean(value_);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = vertical ? 1 : 0;
    auto set = [&](Vec2& v, float x) { (axis ? v.y : v.x) = x; };
    // At t 0.25 a reversed slider fills from 0.75 to 1 and puts its handle at 0.75.
    if (RectTransform* f = fillRect.get()) {
        set(f->anchorMin, reverse ? 1 - t : 0);
        set(f->anchorMax, reverse ? 1 : t);
    }
    if (RectTransform* h = handleRect.get()) {
        set(h->anchorMin, reverse ? 1 - t : t);
        set(h->anchorMax, reverse ? 1 - t : t);
    }
}

void Slider::SetFromPointer(const Vec2& screen) {
    auto* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    Vec3 local = rt->canvasToScreen().Inverse().MultiplyPoint3x4({screen.x, screen.y, 0});
    Rect r = rt->rect();
    bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    float t = vertical ? (r.height > 0 ? (local.y - r.y) / r.height : 0) : (r.width > 0 ? (local.x - r.x) / r.width : 0);
    SetNormalizedValue(reverse ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}
