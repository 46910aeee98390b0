/*
 * Moves a driving button's value up or down each frame according to its held state, and forwards
 * clicks to an optional handler.
 */
#include "race/UIButton.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace Brumo {

RL_COMPONENT(UIButton, "UIButton");

float UIButton::Ramp(float value, bool pressed, float sensitivity, float dt) {
    // At sensitivity 1.5 a 0.02 second frame moves the value by 0.03, so a full press takes about
    // 0.67 seconds.
    return std::clamp(value + (pressed ? 1.0f : -1.0f) * sensitivity * dt, 0.0f, 1.0f);
}

void UIButton::Update() { inputValue = Ramp(inputValue, buttonPressed, inputSensitivity, Time::deltaTime()); }

void UIButton::OnDisable() {
    TouchHold::OnDisable();
    buttonPressed = false;  // also when code pressed it without a pointer
}

void UIButton::OnPointerClick(PointerEventData&) {
    if (onClick) onClick();
}

}  // namespace Brumo
