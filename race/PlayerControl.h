#pragma once
// The player's driver in a race: reads the keyboard, a game controller or the on-screen buttons and tilt
// through the player's input layer (PlayerInput, with InputManager's bindings) and turns them into the
// vehicle's controls; the respawn and camera keys and buttons (view switch, look left, right and back,
// orbit) reach the race, which hands the camera requests to whatever cameras answer them. The vehicle asks
// for the controls once per physics step (Drive); key presses that act once (respawn) are read every frame.
// The pause key is read by the race UI alone (RaceUI), whatever the device; the phone's pause button is
// wired here like the other on-screen buttons.
//
// The mapping from device readings to controls is a set of pure functions (FromKeyboard, FromController,
// FromMobile, SendInputs, NextController), tested with tables.
#include "platform/data/Registry.h"
#include "vehicles/Driver.h"
#include "vehicles/PlayerInput.h"

namespace Brumo {

class Statistics;
struct CameraLookRequested;

class PlayerControl : public Driver {
public:
    enum class InputTypes { Desktop = 0, Mobile = 1, Automatic = 2 };
    enum class InputController { Keyboard = 0, XboxController = 1 };
    enum class MobileSteerType { TiltToSteer = 0, TouchSteer = 1 };

    InputTypes inputType = InputTypes::Automatic;  // Automatic: mobile path on a phone, desktop path otherwise
    InputController inputController = InputController::Keyboard;
    bool autoDetect = true;                        // switch keyboard <-> controller by activity
    MobileSteerType mobileSteerType = MobileSteerType::TiltToSteer;
    bool autoAcceleration = false;                 // throttle held at 1 ("AutoAcceleration" = "True")

    template <class V> void Fields(V& v) {
        v("inputType", inputType);
        v("inputController", inputController);
        v("autoDetect", autoDetect);
        v("mobileSteerType", mobileSteerType);
        v("autoAcceleration", autoAcceleration);
    }
    static void Methods(MethodTable<PlayerControl>& m) { m("Respawn", &PlayerControl::Respawn); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;  // the camera returns to its normal view
    void Drive(const Vehicle& vehicle, VehicleControls& controls) override;

    // Asks the race to put this racer back on the route at its last passed node (3 s without collisions).
    void Respawn();
    // Asks the race's cameras for the next view (RaceEvents::switchCamera); without a race, nothing.
    static void RequestCameraSwitch();
    // Asks the race's cameras to look (RaceEvents::look); without a race, nothing.
    static void RequestLook(const CameraLookRequested& look);
    // The path this frame runs: Desktop or Mobile (Automatic resolved by the platform).
    InputTypes ActivePath() const;
    int respawnRequests() const { return respawnRequests_; }

    // ---- the mapping, device readings to controls
    using KeyboardReading = ::KeyboardReading;
    using ControllerReading = ::ControllerReading;
    struct MobileReading {
        bool touchSteer = true;
        bool hasSteerButtons = false;
        float steerLeft = 0, steerRight = 0;  // ramped button values
        float tiltX = 0;                      // device acceleration x, in g
        bool hasAccelerate = false, hasBrake = false, hasHandbrake = false, hasNitro = false;
        float accelerate = 0, brake = 0, handbrake = 0;
        bool nitroPressed = false;
    };
    // The one point where input becomes controls: any brake takes the throttle away.
    static VehicleControls SendInputs(float accel, float brake, float steer, float handbrake, bool nitro);
    static VehicleControls FromKeyboard(const KeyboardReading& r, bool autoAcceleration);
    static VehicleControls FromController(const ControllerReading& r, bool autoAcceleration);
    static VehicleControls FromMobile(const MobileReading& r, bool autoAcceleration);
    // The camera's look request from what the devices hold: both look keys together look back too.
    static CameraLookRequested LookFrom(const LookReading& r);
    // Auto-detection: a controller in use takes over; a key pressed while the controller is idle hands
    // back to the keyboard.
    static InputController NextController(InputController current, bool controllerActive, bool anyKeyDown);
    // Any of the first controller's buttons 0..19 held, or any stick or trigger off centre.
    static bool DetectControllerInput();

private:
    MobileReading ReadMobile();
    void RaceRequests();

    Ref<Statistics> stats_;
    bool started_ = false;
    bool reportedMissingButton_ = false;
    bool looking_ = false;  // the last look request held something: a cleared one is owed when it stops
    int respawnRequests_ = 0;
};

}  // namespace Brumo

RL_ENUM_NAMES(Brumo::PlayerControl::InputTypes, "Desktop", "Mobile", "Automatic");
RL_ENUM_NAMES(Brumo::PlayerControl::InputController, "Keyboard", "XboxController");
RL_ENUM_NAMES(Brumo::PlayerControl::MobileSteerType, "TiltToSteer", "TouchSteer");
