/*
 * Switches the lit lamps each frame from the brake the PlayerCar last applied and its control
 * flag.
 */
#include "game/ramp/RampBrakeLights.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "vehicles/PlayerCar.h"

RL_COMPONENT(RampBrakeLights, "RampBrakeLights");

namespace {
// The pedal past which the lamps light: the race vehicles' brake-light threshold.
constexpr float kLitBrake = 0.3f;
}  // namespace

// The comparison is strict: a pedal at exactly 0.3 stays dark, and 0.31 lights the lamps if the
// car is controllable.
bool RampBrakeLights::Lit(float brake, bool controllable) { return controllable && brake > kLitBrake; }

void RampBrakeLights::Awake() {
    car_ = GetComponent<PlayerCar>();
    if (!car_.get()) Log::Warning("RampBrakeLights on \"{}\" has no PlayerCar; its lights stay off", name());
    if (GameObject* group = lights.get()) group->SetActive(false);
}

void RampBrakeLights::Update() {
    GameObject* group = lights.get();
    const PlayerCar* car = car_.get();
    if (!group) return;
    const bool on = car && Lit(car->controls().brake, car->controllable);
    // Touches the group only on a change, not every frame.
    if (group->activeSelf() != on) group->SetActive(on);
}
