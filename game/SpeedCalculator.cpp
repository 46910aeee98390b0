/*
 * Each frame copies the active player car's speed into KMPH and the text; without a car both keep
 * their last values.
 */
#include "game/SpeedCalculator.h"

#include "game/RampRules.h"
#include "vehicles/PlayerCar.h"
#include "platform/render/TextMesh.h"

RL_COMPONENT(SpeedCalculator, "SpeedCalculator");

void SpeedCalculator::Update() {
    PlayerCar* car = PlayerCar::ActivePlayerVehicle();
    if (!car) return;
    KMPH = car->speed();
    if (TextMesh* text = GetComponent<TextMesh>()) text->text = RampRules::SpeedText(KMPH);
}
