/*
 * Each frame copies the active player car's speed into KMPH and, through RampRules, onto the text;
 * without a car both keep their last values.
 */
#include "game/ramp/SpeedCalculator.h"

#include "game/ramp/RampRules.h"
#include "vehicles/Vehicle.h"
#include "platform/render/TextMesh.h"

RL_COMPONENT(SpeedCalculator, "SpeedCalculator");

void SpeedCalculator::Update() {
    Vehicle* car = Vehicle::ActivePlayerVehicle();
    if (!car) return;
    KMPH = car->SpeedKmh();
    if (TextMesh* text = GetComponent<TextMesh>()) text->text = RampRules::SpeedText(KMPH);
}
