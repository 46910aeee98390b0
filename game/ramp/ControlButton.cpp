#include "game/ramp/ControlButton.h"

#include "game/ramp/RampRules.h"
#include "vehicles/TouchControls.h"
#include "platform/ui/Image.h"

RL_COMPONENT(ControlButton, "ControlButton");

void ControlButton::Update() {
    if (!touch_) touch_ = FindObjectOfType<TouchControls>();
    int entry = RampRules::NextControlSprite(touch_ ? touch_->mode() : TouchControls::TouchButtons);
    if (entry < 0 || entry >= static_cast<int>(controls.size())) return;
    if (Image* image = GetComponent<Image>()) image->sprite = controls[static_cast<size_t>(entry)];
}
