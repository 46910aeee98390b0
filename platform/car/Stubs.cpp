// Temporary bodies of the car package so that the game links while the car is being built.
#include "platform/car/CarAutopilot.h"
#include "platform/car/PlayerCar.h"
#include "platform/core/Engine.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

RL_COMPONENT(PlayerCar, "PlayerCar");
RL_COMPONENT(CarAutopilot, "CarAutopilot");

Rigidbody* PlayerCar::rigid() const { return GetComponent<Rigidbody>(); }
// No wheels are reported, so a loop over the result runs zero times.
std::vector<WheelCollider*> PlayerCar::wheels() const { return {}; }
PlayerCar* PlayerCar::ActivePlayerVehicle() { return nullptr; }
// The list is returned by reference, so it must be a static that outlives the call.
const std::vector<PlayerCar*>& PlayerCar::LiveCars() {
    static std::vector<PlayerCar*> none;
    return none;
}
// Only 0, 1 and 2 are kept; -1 or 3 becomes 0, which leaves ChangeControl a valid index to step
// from.
void PlayerCar::SetControlIndex(int index) { controlIndex_ = index >= 0 && index <= 2 ? index : 0; }
// Cycles 0, 1, 2 and back to 0, as (2 + 1) % 3 is 0.
void PlayerCar::ChangeControl() { controlIndex_ = (controlIndex_ + 1) % 3; }
PlayerCar::TouchState& PlayerCar::touch() {
    static TouchState t;
    return t;
}
void PlayerCar::Awake() {}
void PlayerCar::OnEnable() {}
void PlayerCar::OnDisable() {}
void PlayerCar::Update() {}
void PlayerCar::FixedUpdate() {}
void PlayerCar::LateUpdate() {}

int CarAutopilot::targetCount() const { return 0; }
Vec3 CarAutopilot::CurrentTargetPoint() const { return transform()->position(); }
void CarAutopilot::Restart() {}
void CarAutopilot::OnEnable() {}
void CarAutopilot::OnDisable() {}
void CarAutopilot::FixedUpdate() {}
