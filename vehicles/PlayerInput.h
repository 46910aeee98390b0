#pragma once
// The player's devices as driving reads them: keys and named axes, a game controller, the device's tilt
// and the on-screen controls (TouchHold). Both of the player's drivers read through here — the ramp car's
// PlayerDriver and the race's PlayerControl — and keep only their own rule for turning a reading into
// VehicleControls. The engine's input service (platform/input) knows devices, not driving; this layer
// knows which keys and axes mean throttle, brake or respawn, and nothing of races or levels.
//
// Readings are taken when asked, from the input system's state of the current frame: key and button
// "went down" edges last that one frame. Without an input system (a headless run has no devices) every
// reading is zero, false or empty.
#include <string>

#include "platform/input/KeyCode.h"

// Keyboard (and mouse) bindings of the race's control. The axes are named axes of assets/input/axes.json,
// the keys physical keys. An empty axis name reads 0; KeyCode::None never reads held.
struct KeyboardBindings {
    std::string verticalAxis = "Vertical";  // up: throttle, down: brake
    std::string horizontalAxis = "Horizontal";
    std::string handbrakeAxis = "Jump";
    KeyCode nitroKey = KeyCode::LeftShift;
    KeyCode respawnKey = KeyCode::Return;
    KeyCode pauseKey = KeyCode::Escape;
    KeyCode switchCamera = KeyCode::V;
    KeyCode cameraLookLEFT = KeyCode::Q;
    KeyCode cameraLookRIGHT = KeyCode::E;
    KeyCode cameraLookBACK = KeyCode::C;
    std::string orbitYaxis = "Mouse Y";
    std::string orbitXaxis = "Mouse X";
    template <class V> void Fields(V& v) {
        v("verticalAxis", verticalAxis);
        v("horizontalAxis", horizontalAxis);
        v("handbrakeAxis", handbrakeAxis);
        v("nitroKey", nitroKey);
        v("respawnKey", respawnKey);
        v("pauseKey", pauseKey);
        v("switchCamera", switchCamera);
        v("cameraLookLEFT", cameraLookLEFT);
        v("cameraLookRIGHT", cameraLookRIGHT);
        v("cameraLookBACK", cameraLookBACK);
        v("orbitYaxis", orbitYaxis);
        v("orbitXaxis", orbitXaxis);
    }
};

// Game-controller bindings: every entry names an axis or a button of assets/input/axes.json.
struct ControllerBindings {
    std::string verticalAxis = "RT";
    std::string negativeVerticalAxis = "LT";
    std::string horizontalAxis = "LeftAnalogHorizontal";
    std::string handbrakeButton = "B";
    std::string nitroButton = "A";
    std::string respawnButton = "Y";
    std::string pauseButton = "Start";
    std::string switchCamera = "Back";
    std::string cameraLookLEFT = "LB";
    std::string cameraLookRIGHT = "RB";
    std::string cameraLookBACK = "RightAnalogueClick";
    std::string orbitYaxis = "RightAnalogVertical";
    std::string orbitXaxis = "RightAnalogHorizontal";
    template <class V> void Fields(V& v) {
        v("verticalAxis", verticalAxis);
        v("negativeVerticalAxis", negativeVerticalAxis);
        v("horizontalAxis", horizontalAxis);
        v("handbrakeButton", handbrakeButton);
        v("nitroButton", nitroButton);
        v("respawnButton", respawnButton);
        v("pauseButton", pauseButton);
        v("switchCamera", switchCamera);
        v("cameraLookLEFT", cameraLookLEFT);
        v("cameraLookRIGHT", cameraLookRIGHT);
        v("cameraLookBACK", cameraLookBACK);
        v("orbitYaxis", orbitYaxis);
        v("orbitXaxis", orbitXaxis);
    }
};

// What the keyboard's driving bindings read this frame, as the axes report them (not yet clamped).
struct KeyboardReading {
    float vertical = 0, horizontal = 0, handbrake = 0;
    bool nitro = false;
};

// What the controller's driving bindings read this frame.
struct ControllerReading {
    float throttle = 0, brake = 0, horizontal = 0;  // RT, LT, left stick
    bool handbrake = false, nitro = false;
};

// The requests that act once rather than every step. Pause and camera act when their key or button went
// down this frame; respawn does on the keyboard, while the controller's respawn button asks every frame
// it is held.
struct InputRequests {
    bool pause = false, respawn = false, switchCamera = false;
    bool operator==(const InputRequests&) const = default;
};

// The look and orbit controls as held this frame: look left, right and back (key or button held) and the
// two orbit axes (mouse or right stick), as the axes report them.
struct LookReading {
    bool left = false, right = false, back = false;
    float orbitX = 0, orbitY = 0;
    bool operator==(const LookReading&) const = default;
};

// Throttle and brake from one pedal axis: forward is throttle, backward is brake, each 0..1.
struct PedalAxis {
    float throttle = 0, brake = 0;
};

namespace PlayerInput {

// Makes sure the input system samples the devices (or the scripted source) from the next frame on.
// Drivers call it when they are created, so the first frame they drive already has a reading.
void Attach();

KeyboardReading Read(const KeyboardBindings& keys);
ControllerReading Read(const ControllerBindings& pad);
InputRequests Requests(const KeyboardBindings& keys);
InputRequests Requests(const ControllerBindings& pad);
LookReading Look(const KeyboardBindings& keys);
LookReading Look(const ControllerBindings& pad);

// The sideways component of the device's acceleration, in g, as the sensor gives it (no scaling, dead
// zone or clamp; a desktop without a sensor reads its "Tilt" axis).
float TiltX();
// A physical key held now.
bool KeyHeld(KeyCode key);
// Any key, mouse or controller button went down this frame.
bool AnyKeyDown();
// The first controller in use: any of its buttons 0..19 held, or a stick or trigger off centre (the
// controller axes of assets/input/axes.json, whatever the bindings say). Stops at the first that is.
bool ControllerActive();

PedalAxis SplitPedalAxis(float vertical);

}  // namespace PlayerInput
