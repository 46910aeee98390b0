#include "vehicles/PlayerDriver.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "vehicles/PlayerInput.h"
#include "vehicles/TouchControls.h"

RL_COMPONENT(PlayerDriver, "PlayerDriver");

namespace {
// The ramp car's keys: the two driving axes; Space is the handbrake (a key, not the "Jump" axis) and there
// is no nitro.
const KeyboardBindings& RampKeys() {
    static const KeyboardBindings keys = [] {
        KeyboardBindings k;
        k.handbrakeAxis.clear();
        k.nitroKey = KeyCode::None;
        return k;
    }();
    return keys;
}
}  // namespace

void PlayerDriver::Awake() { PlayerInput::Attach(); }

void PlayerDriver::Start() {
    if (!touchControls) touchControls = FindObjectOfType<TouchControls>();
}

void PlayerDriver::Drive(const Vehicle&, VehicleControls& c) {
    const KeyboardReading keys = PlayerInput::Read(RampKeys());
    float steer = keys.horizontal;
    TouchControls::State t;
    if (TouchControls* touch = touchControls.get(); touch && touch->isActiveAndEnabled()) {
        t = touch->Read();
        switch (touch->mode()) {
            case TouchControls::Tilt: steer += PlayerInput::TiltX() * tiltSensitivity; break;
            case TouchControls::SteeringWheel: break;  // the on-screen wheel is not built yet
            default: steer += (t.right ? 1.0f : 0.0f) - (t.left ? 1.0f : 0.0f); break;
        }
    }
    // Keys and pedals add up: either of them alone gives the full pedal.
    const PedalAxis pedals = PlayerInput::SplitPedalAxis(keys.vertical);
    c.throttle = std::clamp(pedals.throttle + (t.gas ? 1.0f : 0.0f), 0.0f, 1.0f);
    c.brake = std::clamp(pedals.brake + (t.brake ? 1.0f : 0.0f), 0.0f, 1.0f);
    c.steering = std::clamp(steer, -1.0f, 1.0f);
    c.handbrake = PlayerInput::KeyHeld(KeyCode::Space) || t.handbrake ? 1.0f : 0.0f;
}
