/*
 * Turns the player's keyboard, gamepad or on-screen input into VehicleControls, and into race
 * requests for camera, look and respawn. Drive picks a device path, takes a reading of that device
 * and passes it through the matching From function; all three end in SendInputs, so they share one
 * pedal rule. Apart from Drive, FixedUpdate may switch between keyboard and gamepad, and Update
 * sends the race requests, both on the desktop path only. Start must have found an InputManager
 * first: until it sets started_, the other callbacks do nothing.
 */
#include "race/PlayerControl.h"

#include <algorithm>

#include "platform/app/Platform.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "race/InputManager.h"
#include "race/MobileControlManager.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "race/RacePrefKeys.h"
#include "race/Statistics.h"
#include "race/UIButton.h"
#include "vehicles/PlayerInput.h"

namespace Brumo {

RL_COMPONENT(PlayerControl, "PlayerControl");

// ---------------------------------------------------------------- the mapping

VehicleControls PlayerControl::SendInputs(float accel, float brake, float steer, float handbrake, bool nitro) {
    // Any brake at all cuts the throttle, automatic throttle included: accel 1.0 with brake 0.2
    // goes out as 0 and 0.2.
    if (brake > 0) accel = 0;
    // The vehicle clamps what it is given; the tilt steer arrives here as the device reports it.
    return {accel, brake, steer, handbrake, nitro};
}

VehicleControls PlayerControl::FromKeyboard(const KeyboardReading& r, bool autoAcceleration) {
    // One axis: forward is the throttle, backward the brake.
    const PedalAxis pedals = PlayerInput::SplitPedalAxis(r.vertical);
    // Automatic throttle replaces only the forward half of the axis; the backward half still
    // brakes, and SendInputs then drops the throttle.
    const float accel = autoAcceleration ? 1.0f : pedals.throttle;
    return SendInputs(accel, pedals.brake, std::clamp(r.horizontal, -1.0f, 1.0f), std::clamp(r.handbrake, 0.0f, 1.0f), r.nitro);
}

VehicleControls PlayerControl::FromController(const ControllerReading& r, bool autoAcceleration) {
    const float accel = autoAcceleration ? 1.0f : std::clamp(r.throttle, 0.0f, 1.0f);
    return SendInputs(accel, std::clamp(r.brake, 0.0f, 1.0f), std::clamp(r.horizontal, -1.0f, 1.0f),
                      r.handbrake ? 1.0f : 0.0f, r.nitro);
}

// With touch steering the two buttons subtract, so left alone at 1 gives -1 and both at 1 cancel
// to 0. Without the pair of buttons the steer is 0; it does not fall back to tilt. Absent pedals
// also read 0.
VehicleControls PlayerControl::FromMobile(const MobileReading& r, bool autoAcceleration) {
    float steer = 0;
    if (r.touchSteer) steer = r.hasSteerButtons ? r.steerRight - r.steerLeft : 0.0f;
    else steer = r.tiltX;
    const float accel = autoAcceleration ? 1.0f : (r.hasAccelerate ? r.accelerate : 0.0f);
    return SendInputs(accel, r.hasBrake ? r.brake : 0.0f, steer, r.hasHandbrake ? r.handbrake : 0.0f,
                      r.hasNitro && r.nitroPressed);
}

// An active gamepad takes over at once, but the keyboard takes back control only when the gamepad
// is idle and a key is down. With neither in use the current device stays, so letting go of the
// gamepad does not switch.
PlayerControl::InputController PlayerControl::NextController(InputController current, bool controllerActive,
                                                              bool anyKeyDown) {
    if (current != InputController::XboxController && controllerActive) return InputController::XboxController;
    if (current == InputController::XboxController && !controllerActive && anyKeyDown) return InputController::Keyboard;
    return current;
}

CameraLookRequested PlayerControl::LookFrom(const LookReading& r) {
    CameraLookRequested look;
    look.left = r.left;
    look.right = r.right;
    // Holding left and right together also counts as looking back; the left and right flags stay
    // set beside it, so the receiver has to rank them.
    look.back = r.back || (r.left && r.right);
    look.orbitX = r.orbitX;
    look.orbitY = r.orbitY;
    return look;
}

bool PlayerControl::DetectControllerInput() { return PlayerInput::ControllerActive(); }

// ---------------------------------------------------------------- the component

void PlayerControl::Awake() {
    PlayerInput::Attach();
    stats_ = GetComponent<Statistics>();
}

void PlayerControl::Start() {
    InputManager* im = InputManager::instance.get();
    if (!im) {
        Log::Error("No Input Manager Found! Please Create an Input Manager by going to Window/Quorvane/RaceComponents");
        // started_ is still false here, so an OnDisable that follows from this returns early and
        // sends no look.
        SetEnabled(false);
        return;
    }
    started_ = true;
    // The saved setting replaces whatever the field held before. Only the exact text "True" turns
    // it on; "true" or "1" leaves it off.
    autoAcceleration = Prefs::Get(PrefKeys::AutoAcceleration, "") == "True";
    // The on-screen buttons are wired now, whether the control panel started before this racer was
    // spawned or starts after it.
    if (inputType != InputTypes::Desktop)
        if (MobileControlManager* mobile = MobileControlManager::instance.get()) mobile->Wire(this);
}

PlayerControl::InputTypes PlayerControl::ActivePath() const {
    if (inputType != InputTypes::Automatic) return inputType;
    return Application::isMobilePlatform() ? InputTypes::Mobile : InputTypes::Desktop;
}

// The caller must have checked that InputManager::instance exists; Drive does so before coming
// here.
PlayerControl::MobileReading PlayerControl::ReadMobile() {
    const InputManager::MobileInput& m = InputManager::instance->mobileInput;
    MobileReading r;
    r.touchSteer = mobileSteerType == MobileSteerType::TouchSteer;
    // Steering needs both buttons: with only one present, neither is read and both values stay at
    // their defaults.
    r.hasSteerButtons = m.steerLeft && m.steerRight;
    if (r.hasSteerButtons) {
        r.steerLeft = m.steerLeft->inputValue;
        r.steerRight = m.steerRight->inputValue;
    }
    r.tiltX = PlayerInput::TiltX();
    r.hasAccelerate = static_cast<bool>(m.accelerate);
    r.hasBrake = static_cast<bool>(m.brake);
    r.hasHandbrake = static_cast<bool>(m.handBrake);
    r.hasNitro = static_cast<bool>(m.nitro);
    // Each button is read only after its presence is known, since an absent one must not be
    // dereferenced.
    if (r.hasAccelerate) r.accelerate = m.accelerate->inputValue;
    if (r.hasBrake) r.brake = m.brake->inputValue;
    if (r.hasHandbrake) r.handbrake = m.handBrake->inputValue;
    r.nitroPressed = r.hasNitro && m.nitro->buttonPressed;
    // The layout needs a brake button, and an accelerate button unless the throttle is automatic; a
    // missing one reads 0.
    if (!reportedMissingButton_ && (!r.hasBrake || (!r.hasAccelerate && !autoAcceleration))) {
        // Reported once per component, because this runs on each mobile poll. When both buttons
        // are missing, the single message names the brake.
        reportedMissingButton_ = true;
        Log::Error("The on-screen controls have no {} button; it reads 0", !r.hasBrake ? "Brake" : "Accelerate");
    }
    return r;
}

void PlayerControl::Drive(const Vehicle&, VehicleControls& controls) {
    // Returning here leaves controls exactly as the caller passed them in.
    if (!started_ || !InputManager::instance) return;
    const InputManager& im = *InputManager::instance;
    if (ActivePath() == InputTypes::Mobile) controls = FromMobile(ReadMobile(), autoAcceleration);
    else if (inputController == InputController::XboxController)
        controls = FromController(PlayerInput::Read(im.xboxControllerInput), autoAcceleration);
    else controls = FromKeyboard(PlayerInput::Read(im.keyboardInput), autoAcceleration);
}

void PlayerControl::FixedUpdate() {
    if (!started_ || !autoDetect || ActivePath() != InputTypes::Desktop) return;
    const InputController next = NextController(inputController, DetectControllerInput(), PlayerInput::AnyKeyDown());
    // Leaving when nothing changed keeps the log to one line per actual switch.
    if (next == inputController) return;
    inputController = next;
    Log::Info(next == InputController::XboxController ? "Switched to Controller input" : "Switched to Keyboard input");
}

void PlayerControl::Update() {
    if (started_ && InputManager::instance && ActivePath() == InputTypes::Desktop) RaceRequests();
}

void PlayerControl::RaceRequests() {
    // On a phone these are the click handlers of their buttons.
    const InputManager& im = *InputManager::instance;
    const InputRequests asked = inputController == InputController::XboxController
                                    ? PlayerInput::Requests(im.xboxControllerInput)
                                    : PlayerInput::Requests(im.keyboardInput);
    if (asked.switchCamera) RequestCameraSwitch();
    const LookReading held = inputController == InputController::XboxController ? PlayerInput::Look(im.xboxControllerInput)
                                                                                : PlayerInput::Look(im.keyboardInput);
    const CameraLookRequested look = LookFrom(held);
    // Sent every frame something is held and once when it is let go; an idle player sends nothing, so the
    // camera's own look back while reversing is left alone.
    const bool holding = look.left || look.right || look.back || look.orbitX != 0 || look.orbitY != 0;
    // looking_ still holds the previous frame's state here. On the frame of release holding is
    // false and looking_ true, so one empty look goes out; on the next both are false and nothing
    // does.
    if (holding || looking_) RequestLook(look);
    looking_ = holding;
    // The pause key is the race UI's (RaceUI reads Escape, the back key and a pad's Start for every device
    // path); reading it here too toggled the race twice from one press.
    if (asked.respawn) Respawn();
}

void PlayerControl::RequestCameraSwitch() {
    if (RaceManager* rm = RaceManager::instance.get()) rm->events().switchCamera.Emit(CameraSwitchRequested{});
}

void PlayerControl::RequestLook(const CameraLookRequested& look) {
    if (RaceManager* rm = RaceManager::instance.get()) rm->events().look.Emit(look);
}

void PlayerControl::OnDisable() {
    if (!started_) return;
    looking_ = false;
    // Update may not run again to notice a release, so the empty look is sent now; otherwise a
    // held look would stay in force.
    RequestLook(CameraLookRequested{});
}

void PlayerControl::Respawn() {
    RaceManager* rm = RaceManager::instance.get();
    Statistics* s = stats_.get();
    if (!rm || !s) return;
    // Counts only requests that reach the race manager; those without a manager or Statistics have
    // already returned.
    ++respawnRequests_;
    rm->RespawnRacer(gameObject(), s->lastPassedNode.get(), 3.0f);
}

}  // namespace Brumo
