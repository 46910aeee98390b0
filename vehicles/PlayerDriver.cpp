/*
 * Merges the input axes, the handbrake key and the on-screen controls into one set of vehicle
 * controls. Drive adds the sources up and clamps the sums, so none locks out another.
 */
#include "vehicles/PlayerDriver.h"

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "vehicles/TouchControls.h"

RL_COMPONENT(PlayerDriver, "PlayerDriver");

void PlayerDriver::Awake() {
    // The input system samples the devices (or the scripted source) and knows the named axes.
    InputSystem::Get();
}

void PlayerDriver::Start() {
    if (!touchControls) touchControls = FindObjectOfType<TouchControls>();
}

void PlayerDriver::Drive(const Vehicle&, VehicleControls& c) {
    float vertical = Input::GetAxis("Vertical");
    float steer = Input::GetAxis("Horizontal");
    TouchControls::State t;
    if (TouchControls* touch = touchControls.get(); touch && touch->isActiveAndEnabled()) {
        t = touch->Read();
        switch (touch->mode()) {
            // A sideways reading of 0.25 at sensitivity 2 adds 0.5 steering.
            case TouchControls::Tilt: steer += Input::acceleration().x * tiltSensitivity; break;
            case TouchControls::SteeringWheel: break;  // the on-screen wheel is not built yet
            default: steer += (t.right ? 1.0f : 0.0f) - (t.left ? 1.0f : 0.0f); break;
        }
    }
    // One axis serves both pedals: -0.4 gives brake 0.4 and throttle 0. A touch pedal adds a full
    // 1, hence the clamp.
    c.throttle = std::clamp(std::max(vertical, 0.0f) + (t.gas ? 1.0f : 0.0f), 0.0f, 1.0f);
    c.brake = std::clamp(std::max(-vertical, 0.0f) + (t.brake ? 1.0f : 0.0f), 0.0f, 1.0f);
    c.steering = std::clamp(steer, -1.0f, 1.0f);
    c.handbrake = Input::GetKey(KeyCode::Space) || t.handbrake ? 1.0f : 0.0f;
}
