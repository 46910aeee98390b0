/*
 * Turns key, axis and button bindings into plain reading structs, with no state of its own between
 * calls. Each bound entry passes through a small guard that answers zero or false when it is
 * unbound, so callers can switch a control off by clearing its binding. Pedal values leave Read
 * unclamped; SplitPedalAxis is the separate step that bounds them.
 */
#include "vehicles/PlayerInput.h"

#include <algorithm>
#include <string_view>

#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"

namespace PlayerInput {

namespace {
// An empty name is an unbound control: it reads nothing and logs nothing.
float Axis(std::string_view name) { return name.empty() ? 0.0f : Input::GetAxis(name); }
bool Button(std::string_view name) { return !name.empty() && Input::GetButton(name); }
bool ButtonDown(std::string_view name) { return !name.empty() && Input::GetButtonDown(name); }
bool Key(KeyCode key) { return key != KeyCode::None && Input::GetKey(key); }
bool KeyDown(KeyCode key) { return key != KeyCode::None && Input::GetKeyDown(key); }
}  // namespace

void Attach() { InputSystem::Get(); }

KeyboardReading Read(const KeyboardBindings& keys) {
    // Filled by position: the order must match KeyboardReading's fields, since swapped axes would
    // still compile.
    return {Axis(keys.verticalAxis), Axis(keys.horizontalAxis), Axis(keys.handbrakeAxis), Key(keys.nitroKey)};
}

ControllerReading Read(const ControllerBindings& pad) {
    // Throttle and brake come from separate axes, so both can be non-zero at once, unlike the
    // result of SplitPedalAxis.
    return {Axis(pad.verticalAxis), Axis(pad.negativeVerticalAxis), Axis(pad.horizontalAxis),
            Button(pad.handbrakeButton), Button(pad.nitroButton)};
}

InputRequests Requests(const KeyboardBindings& keys) {
    // Follows InputRequests' order, pause first, not the bindings' order, which starts with
    // respawn.
    return {KeyDown(keys.pauseKey), KeyDown(keys.respawnKey), KeyDown(keys.switchCamera)};
}

InputRequests Requests(const ControllerBindings& pad) {
    return {ButtonDown(pad.pauseButton), Button(pad.respawnButton), ButtonDown(pad.switchCamera)};
}

LookReading Look(const KeyboardBindings& keys) {
    return {Key(keys.cameraLookLEFT), Key(keys.cameraLookRIGHT), Key(keys.cameraLookBACK), Axis(keys.orbitXaxis),
            Axis(keys.orbitYaxis)};
}

LookReading Look(const ControllerBindings& pad) {
    return {Button(pad.cameraLookLEFT), Button(pad.cameraLookRIGHT), Button(pad.cameraLookBACK),
            Axis(pad.orbitXaxis), Axis(pad.orbitYaxis)};
}

float TiltX() { return Input::acceleration().x; }

bool KeyHeld(KeyCode key) { return Key(key); }

bool AnyKeyDown() { return Input::anyKeyDown(); }

bool ControllerActive() {
    for (int b = 0; b < kJoystickButtons; ++b)
        if (Input::GetKey(JoystickButton(b))) return true;
    // Compared with exactly zero: the slightest reported deflection counts as use.
    for (const char* axis : {"LeftAnalogHorizontal", "LeftAnalogVertical", "Triggers", "RightAnalogHorizontal",
                             "RightAnalogVertical"})
        if (Input::GetAxis(axis) != 0) return true;
    return false;
}

// At most one side is non-zero: -0.4 gives throttle 0 and brake 0.4.
PedalAxis SplitPedalAxis(float vertical) { return {std::clamp(vertical, 0.0f, 1.0f), std::clamp(-vertical, 0.0f, 1.0f)}; }

}  // namespace PlayerInput
