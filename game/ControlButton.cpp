/*
 * Polls PlayerCar's control index every update and shows the sprite RampRules picks for it,
 * keeping the old picture when the entry is outside the list.
 */
#include "game/ControlButton.h"

#include "game/RampRules.h"
#include "vehicles/PlayerCar.h"
#include "platform/ui/Image.h"

RL_COMPONENT(ControlButton, "ControlButton");

void ControlButton::Update() {
    int entry = RampRules::NextControlSprite(PlayerCar::controlIndex());
    if (entry < 0 || entry >= static_cast<int>(controls.size())) return;
    if (Image* image = GetComponent<Image>()) image->sprite = controls[static_cast<size_t>(entry)];
}
