/*
 * Tracks which pointers hold a button and moves inputValue towards 1 or 0 each frame to match.
 */
#include "race/UIButton.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace Brumo {

RL_COMPONENT(UIButton, "UIButton");

// At a sensitivity of 1.5, a 0.02 second frame moves the value by 0.03, so a full press takes
// about 0.67 seconds.
float UIButton::Ramp(float value, bool pressed, float sensitivity, float dt) {
    return std::clamp(value + (pressed ? 1.0f : -1.0f) * sensitivity * dt, 0.0f, 1.0f);
}

void UIButton::Update() { inputValue = Ramp(inputValue, buttonPressed, inputSensitivity, Time::deltaTime()); }

void UIButton::OnDisable() {
    pointers_.clear();
    buttonPressed = false;
}

void UIButton::OnPointerDown(PointerEventData& e) {
    // Each pointer id is kept once.
    if (std::find(pointers_.begin(), pointers_.end(), e.pointerId) == pointers_.end()) pointers_.push_back(e.pointerId);
    buttonPressed = true;
}

void UIButton::OnPointerUp(PointerEventData& e) {
    std::erase(pointers_, e.pointerId);
    // Stays pressed while another finger remains.
    buttonPressed = !pointers_.empty();
}

void UIButton::OnPointerClick(PointerEventData&) {
    if (onClick) onClick();
}

}  // namespace Brumo
