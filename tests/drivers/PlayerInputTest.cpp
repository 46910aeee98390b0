// The player's input in a race: the mapping tables of every device, auto-detection, the on-screen
// buttons' ramp, and scripted players (keyboard, two fingers on the touch buttons, a controller) that each
// drive a lap of a shipped track headless.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/RectTransform.h"
#include "race/InputManager.h"
#include "race/MobileControlManager.h"
#include "race/PlayerControl.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "presentation/PlayerCamera.h"
#include "presentation/RaceUI.h"
#include "race/UIButton.h"
#include "vehicles/Vehicle.h"

using Brumo::PlayerControl;
using Brumo::UIButton;

namespace {

// Checks how raw device readings become vehicle controls, first through static functions fed from
// tables and then in a whole engine running a race. The table tests need no scene and compare a
// result with the controls written beside it. The PlayerLap tests load a track, put scripted input
// into the shared Input::Script(), step frames of 1/60 s and then look at the control, the log,
// the race's events or the camera. The script, the platform option and the prefs outlive a single
// engine, so the fixture puts them back after each test. A test that wants the touch path sets the
// platform before it loads the scene.
struct MapCase {
    const char* what;
    VehicleControls got;
    VehicleControls want;
};

// The trace adds the case's name to a failure, since the line number alone would be the same for
// all the rows. The axes are compared with a few units of float rounding allowed, while nitro is a
// flag and must match exactly.
void Check(const MapCase& c) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(c.got.throttle, c.want.throttle);
    EXPECT_FLOAT_EQ(c.got.brake, c.want.brake);
    EXPECT_FLOAT_EQ(c.got.steering, c.want.steering);
    EXPECT_FLOAT_EQ(c.got.handbrake, c.want.handbrake);
    EXPECT_EQ(c.got.nitro, c.want.nitro);
}

TEST(PlayerInputMapping, Keyboard) {
    using R = PlayerControl::KeyboardReading;
    // The reading is filled in order as vertical axis, steering, handbrake, nitro; the expected
    // controls are throttle, brake, steering, handbrake, nitro. One signed axis therefore feeds
    // two controls: -0.4 comes out as throttle 0 and brake 0.4.
    auto kb = [](R r, bool autoAccel = false) { return PlayerControl::FromKeyboard(r, autoAccel); };
    const MapCase cases[] = {
        {"nothing", kb({}), {}},
        {"full ahead", kb({1, 0, 0, false}), {1, 0, 0, 0, false}},
        {"vertical at -0.4: brake 0.4, no throttle", kb({-0.4f, 0, 0, false}), {0, 0.4f, 0, 0, false}},
        {"steer beyond full lock is clamped", kb({0, -1.7f, 0, false}), {0, 0, -1, 0, false}},
        {"handbrake and nitro", kb({0.5f, 0.2f, 1, true}), {0.5f, 0, 0.2f, 1, true}},
        {"auto-acceleration holds the throttle", kb({0, 0.3f, 0, false}, true), {1, 0, 0.3f, 0, false}},
        {"auto-acceleration gives way to the brake", kb({-1, 0, 0, false}, true), {0, 1, 0, 0, false}},
    };
    for (const MapCase& c : cases) Check(c);
}

TEST(PlayerInputMapping, Controller) {
    using R = PlayerControl::ControllerReading;
    // Here throttle and brake arrive as two separate values, right trigger first, so they can both
    // be pressed. With 1 and 0.3 the throttle drops to 0 and the brake keeps its 0.3; the two are
    // not subtracted.
    auto pad = [](R r, bool autoAccel = false) { return PlayerControl::FromController(r, autoAccel); };
    const MapCase cases[] = {
        {"right trigger", pad({0.7f, 0, 0, false, false}), {0.7f, 0, 0, 0, false}},
        {"both triggers: the brake wins", pad({1, 0.3f, 0, false, false}), {0, 0.3f, 0, 0, false}},
        {"stick clamped, handbrake button is all or nothing", pad({0, 0, 1.2f, true, true}), {0, 0, 1, 1, true}},
        {"auto-acceleration", pad({0, 0, -0.5f, false, false}, true), {1, 0, -0.5f, 0, false}},
    };
    for (const MapCase& c : cases) Check(c);
}

TEST(PlayerInputMapping, Mobile) {
    // Each case gets a fresh reading in which the accelerate and brake buttons exist, and its
    // small function changes only what the case is about. Handbrake, nitro and steering buttons
    // must be switched on by the case, otherwise their values are ignored, as the rows without
    // them show.
    auto mobile = [](auto f, bool autoAccel = false) {
        PlayerControl::MobileReading r;
        r.hasAccelerate = r.hasBrake = true;
        f(r);
        return PlayerControl::FromMobile(r, autoAccel);
    };
    const MapCase cases[] = {
        {"touch steer: right minus left",
         mobile([](auto& r) { r.hasSteerButtons = true; r.steerRight = 0.75f; r.steerLeft = 0.25f; r.accelerate = 0.6f; }),
         {0.6f, 0, 0.5f, 0, false}},
        {"touch steer without steer buttons: 0",
         mobile([](auto& r) { r.hasSteerButtons = false; r.steerRight = 1; }), {0, 0, 0, 0, false}},
        {"tilt steer as it comes, not clamped",
         mobile([](auto& r) { r.touchSteer = false; r.tiltX = 1.4f; }), {0, 0, 1.4f, 0, false}},
        {"brake overrides throttle", mobile([](auto& r) { r.accelerate = 1; r.brake = 0.45f; }), {0, 0.45f, 0, 0, false}},
        {"no handbrake button: 0", mobile([](auto& r) { r.handbrake = 1; }), {0, 0, 0, 0, false}},
        {"handbrake button", mobile([](auto& r) { r.hasHandbrake = true; r.handbrake = 0.3f; }), {0, 0, 0, 0.3f, false}},
        {"nitro is the button held, not its ramp",
         mobile([](auto& r) { r.hasNitro = true; r.nitroPressed = true; }), {0, 0, 0, 0, true}},
        {"no nitro button: no nitro", mobile([](auto& r) { r.nitroPressed = true; }), {0, 0, 0, 0, false}},
        {"auto-acceleration without an accelerate button",
         mobile([](auto& r) { r.hasAccelerate = false; }, true), {1, 0, 0, 0, false}},
    };
    for (const MapCase& c : cases) Check(c);
}

TEST(PlayerInputMapping, ControllerAutoDetection) {
    using C = PlayerControl::InputController;
    // A row is one step of the choice: the device in use, whether the pad is active, whether a key
    // is down, and the device that must follow. Pad activity is decisive over a key, so with both
    // at once the pad is kept; with neither, the current device stays.
    struct Case {
        C from;
        bool controllerActive, anyKeyDown;
        C to;
    } cases[] = {
        {C::Keyboard, false, false, C::Keyboard},
        {C::Keyboard, false, true, C::Keyboard},
        {C::Keyboard, true, false, C::XboxController},  // a stick touched
        {C::XboxController, true, true, C::XboxController},  // a key while the pad is in use: stays
        {C::XboxController, false, false, C::XboxController},
        {C::XboxController, false, true, C::Keyboard},  // a key while the pad is idle
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerControl::NextController(c.from, c.controllerActive, c.anyKeyDown), c.to)
            << static_cast<int>(c.from) << c.controllerActive << c.anyKeyDown;
}

// One frame moves the value by 1.5 / 60 = 0.025, so 18 frames reach 0.45. Seventeen released
// frames take off 0.425 and leave 0.025, and the eighteenth brings it to 0, which pins the fall to
// the same rate as the climb.
TEST(UIButtonRamp, PressClimbsAtTheSensitivityAndReleaseFallsAsFast) {
    float v = 0;
    for (int f = 0; f < 18; ++f) v = UIButton::Ramp(v, true, 1.5f, 1.0f / 60);  // 0.3 s held
    EXPECT_NEAR(v, 0.45f, 1e-5f);
    for (int f = 0; f < 17; ++f) v = UIButton::Ramp(v, false, 1.5f, 1.0f / 60);
    EXPECT_GT(v, 0);
    v = UIButton::Ramp(v, false, 1.5f, 1.0f / 60);  // back to 0 after 0.3 s
    EXPECT_NEAR(v, 0, 1e-5f);
    // Unclamped, 60 frames would add up to 1.5. The exact comparison with 1 therefore checks the
    // upper limit, not merely a value near it.
    for (int f = 0; f < 60; ++f) v = UIButton::Ramp(v, true, 1.5f, 1.0f / 60);
    EXPECT_EQ(v, 1);  // held longer: stays at full
    EXPECT_EQ(UIButton::Ramp(0.5f, true, 1.5f, 0), 0.5f);  // a paused game (no frame time) freezes it
}

// ---------------------------------------------------------------- scripted players on a track

class PlayerLap : public ::testing::Test {
protected:
    // Each test gets its own prefs folder, so stored settings do not carry over from one test to
    // the next. The race settings are written before any scene loads: a circuit of one lap without
    // opponents, which leaves the player alone on the track.
    void SetUp() override {
        Resources::SetRoot(RAMPLINE_ASSETS);
        // mkdtemp replaces the six X characters inside the string itself, so it needs a writable
        // buffer and the template must end in them.
        std::string dir = (std::filesystem::temp_directory_path() / "rl-player-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        ASSERT_TRUE(Prefs::Open(dir_ + "/prefs.db"));
        Prefs::SetString("RaceType", "Circuit");
        Prefs::SetInt("Opponents", 0);
        Prefs::SetInt("Laps", 1);
        engine_ = std::make_unique<Engine>();
        std::string error;
        engine_->SetBuildList(SceneLoader::ReadBuildList(error));
        ASSERT_TRUE(error.empty()) << error;
    }
    // The order matters: the engine goes first, while the prefs are still open for anything its
    // objects do as they are destroyed, and the folder is deleted only once the database in it is
    // closed. The platform goes back to desktop because the touch tests change it for the whole
    // process.
    void TearDown() override {
        Input::Script().Reset();
        engine_.reset();
        App::MutableOptions().platform = "desktop";
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }
    // Brings a test to the point where the countdown has begun and the three player pointers are
    // set. The two frames before the start button let the scene's objects start. It returns void
    // because the fatal ASSERT macros can only be used in such a function.
    void Load() {
        ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("SunsetOval")));
        engine_->RunFrames(2, 1.0 / 60.0);
        // The track opens on its starting grid: the player presses its start button.
        ASSERT_NE(Brumo::RaceUI::instance.get(), nullptr);
        Brumo::RaceUI::instance->StartCountDown(1);
        for (auto* s : FindObjectsOfType<Brumo::Statistics>())
            if (s->IsPlayer()) player_ = s;
        ASSERT_NE(player_, nullptr);
        control_ = player_->GetComponent<PlayerControl>();
        ASSERT_NE(control_, nullptr);
        vehicle_ = player_->GetComponent<Vehicle>();
        // Input can only move the car if the vehicle takes its controls from this component, so a
        // different driver is reported here instead of as a lap that never finishes.
        ASSERT_EQ(vehicle_->driver(), control_) << "the player's control drives the player's racer";
    }
    // Heading error to the racer's look-ahead target, degrees, positive to the right.
    float AimError() const {
        GameObject* t = player_->target.get();
        // Without a target the error counts as 0, and the scripted players simply steer straight
        // on.
        if (!t) return 0;
        // In the racer's own space x points right and z ahead, so the angle needs no heading of
        // its own. A target at x 1, z 1 gives 45 degrees, and one at x -1, z 1 gives -45.
        Vec3 local = player_->transform()->InverseTransformPoint(t->transform()->position());
        return std::atan2(local.x, local.z) * kRad2Deg;
    }
    // Runs frames, calling `drive` before each, until the player completed a lap or `seconds` pass.
    template <class F> bool DriveLap(float seconds, F drive) {
        // The limit is counted in simulated frames, not wall-clock time: 150 seconds are 9000
        // frames, however fast the machine runs them. Input is set before the frame is stepped, so
        // that same frame can read it.
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            drive();
            engine_->RunFrames(1, 1.0 / 60.0);
            if (player_->LapsCompleted() >= 1) return true;
        }
        return false;
    }
    // Gives the screen point where a scripted finger must land to hit the named object. A missing
    // object is a non-fatal failure and gives the zero point, because a function that returns a
    // value cannot use ASSERT.
    Vec2 Centre(const char* name) {
        GameObject* go = GameObject::Find(name);
        EXPECT_NE(go, nullptr) << name;
        if (!go) return {};
        Vec2 c[4];
        go->GetComponent<RectTransform>()->GetScreenCorners(c);
        // Corners 0 and 2 lie diagonally opposite, so their mean is the middle of the rectangle.
        return (c[0] + c[2]) * 0.5f;
    }

    std::string dir_;
    std::unique_ptr<Engine> engine_;
    // These point into the loaded scene, are not owned here and are filled in by Load. They stay
    // null in the tests that load the scene themselves, which must find their objects on their
    // own.
    Brumo::Statistics* player_ = nullptr;
    PlayerControl* control_ = nullptr;
    Vehicle* vehicle_ = nullptr;
};

TEST_F(PlayerLap, KeyboardPlayerCompletesALap) {
    Load();
    EXPECT_EQ(control_->ActivePath(), PlayerControl::InputTypes::Desktop);
    bool lap = DriveLap(150, [&] {
        // Twenty degrees of error is full lock and less is proportional, so 10 degrees gives 0.5.
        // The clamp holds larger errors at 1 in either direction.
        Input::Script().SetAxis("Horizontal", std::clamp(AimError() / 20.0f, -1.0f, 1.0f));
        // The axis is only ever 1 or 0, never negative, so this player holds its speed around 85
        // km/h by lifting off and does not brake.
        Input::Script().SetAxis("Vertical", vehicle_->SpeedKmh() < 85 ? 1.0f : 0.0f);
    });
    EXPECT_TRUE(lap) << "laps " << player_->LapsCompleted();
    EXPECT_EQ(control_->inputController, PlayerControl::InputController::Keyboard);
}

TEST_F(PlayerLap, TouchPlayerWithTwoFingersCompletesALap) {
    // Set before the scene loads, so that whatever starts with the track already sees a touch
    // platform.
    App::MutableOptions().platform = "android";
    Load();
    ASSERT_EQ(control_->ActivePath(), PlayerControl::InputTypes::Mobile);
    // The panel started before the racer existed; the racer's control wired it when it started.
    Brumo::InputManager* im = Brumo::InputManager::instance.get();
    ASSERT_NE(im, nullptr);
    // The driving function below reads both steering buttons through these pointers on every
    // frame, so they have to be wired before the lap begins.
    EXPECT_TRUE(im->mobileInput.accelerate && im->mobileInput.brake && im->mobileInput.steerLeft &&
                im->mobileInput.steerRight);
    EXPECT_EQ(control_->mobileSteerType, PlayerControl::MobileSteerType::TouchSteer);  // "Touch" stored at start
    EXPECT_EQ(Prefs::GetString("MobileControlType"), "Touch");

    // One finger on the gas below 70 km/h; the other presses whichever steering button moves the ramped
    // steer towards the wanted one (a player taps the buttons rather than holding them through a bend).
    bool gasHeld = false;
    int steerHeld = 0;    // -1 left, 0 none, 1 right
    int steerFinger = 1;  // a new finger for each steering press
    bool lap = DriveLap(150, [&] {
        const bool wantGas = vehicle_->SpeedKmh() < 70;
        // A touch is begun or ended only when the wish changes. Between changes the finger simply
        // stays down, as a real one would, and no second touch with the same number is started.
        if (wantGas != gasHeld) {
            if (wantGas) Input::Script().BeginTouch(0, Centre("AccelerateButton"));
            else Input::Script().EndTouch(0);
            gasHeld = wantGas;
        }
        // The steering the car currently gets from the buttons: right minus left, each still
        // climbing or falling on its ramp.
        const float steer = im->mobileInput.steerRight->inputValue - im->mobileInput.steerLeft->inputValue;
        const float want = std::clamp(AimError() / 20.0f, -1.0f, 1.0f);
        // The band of 0.05 on either side keeps the finger from flickering between the buttons.
        // With 0.5 wanted and 0.2 reached the right button is pressed; from about 0.45 to 0.55
        // neither is; above that the left one pulls the steer back.
        const int press = want > steer + 0.05f ? 1 : want < steer - 0.05f ? -1 : 0;
        if (press != steerHeld) {
            // The old finger is lifted under its own number and only then does the number go up,
            // so changing from right to left within one frame is a release followed by a new
            // touch. The numbers start at 1 and grow, so they never meet finger 0 on the gas.
            if (steerHeld != 0) Input::Script().EndTouch(steerFinger++);
            if (press != 0)
                Input::Script().BeginTouch(steerFinger, Centre(press > 0 ? "SteerRightButton" : "SteerLeftButton"));
            steerHeld = press;
        }
    });
    EXPECT_TRUE(lap) << "laps " << player_->LapsCompleted();
}

TEST_F(PlayerLap, ControllerPlayerIsDetectedAndCompletesALap) {
    Load();
    Input::Script().ConnectController();
    // Capturing starts before the first frame with the pad connected, because the line about the
    // switch is logged while the lap is being driven.
    LogCapture log;
    bool lap = DriveLap(150, [&] {
        Input::Script().SetControllerAxis(ControllerAxis::LeftX, std::clamp(AimError() / 20.0f, -1.0f, 1.0f));
        Input::Script().SetControllerAxis(ControllerAxis::RightTrigger, vehicle_->SpeedKmh() < 85 ? 1.0f : 0.0f);
    });
    EXPECT_TRUE(lap) << "laps " << player_->LapsCompleted();
    EXPECT_EQ(control_->inputController, PlayerControl::InputController::XboxController);
    EXPECT_TRUE(log.Contains("Switched to Controller input"));
}

// The two devices differ on purpose in this test: ten frames with the key held make one request,
// while ten frames with the pad button held make ten.
TEST_F(PlayerLap, RespawnKeyOncePerPressControllerButtonEveryFrameHeld) {
    Load();
    // Steps until the countdown is over, for at most ten simulated seconds, so a race that never
    // starts fails at the next check instead of hanging the test.
    for (int f = 0; f < 60 * 10 && !Brumo::RaceManager::instance->raceStarted(); ++f) engine_->RunFrames(1, 1.0 / 60.0);
    ASSERT_TRUE(Brumo::RaceManager::instance->raceStarted());
    Input::Script().PressKey(KeyCode::Return);
    engine_->RunFrames(10, 1.0 / 60.0);
    Input::Script().ReleaseKey(KeyCode::Return);
    engine_->RunFrames(2, 1.0 / 60.0);
    EXPECT_EQ(control_->respawnRequests(), 1);

    Input::Script().ConnectController();
    Input::Script().SetControllerButton(3, true);  // Y, held
    engine_->RunFrames(2, 1.0 / 60.0);             // the pad is detected at the next physics step
    ASSERT_EQ(control_->inputController, PlayerControl::InputController::XboxController);
    // The button was already down during the frames in which the pad was detected, so the count is
    // taken afresh here and only the next ten frames are measured.
    const int before = control_->respawnRequests();
    engine_->RunFrames(10, 1.0 / 60.0);
    EXPECT_EQ(control_->respawnRequests() - before, 10);
    Input::Script().SetControllerButton(3, false);
    // A key pressed while the pad is idle hands back to the keyboard.
    Input::Script().TapKey(KeyCode::W);
    engine_->RunFrames(3, 1.0 / 60.0);
    EXPECT_EQ(control_->inputController, PlayerControl::InputController::Keyboard);
}

TEST_F(PlayerLap, AMissingBrakeButtonReadsZeroWithOneErrorLine) {
    App::MutableOptions().platform = "android";
    // The layouts without their brake buttons.
    ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("SunsetOval")));
    GameObject* panel = GameObject::Find("MobileControls");
    ASSERT_NE(panel, nullptr);
    // The buttons are removed after the load but before the first frame, so the player's control
    // finds none when it wires the panel.
    for (UIButton* button : panel->GetComponentsInChildren<UIButton>(true))
        if (button->buttonAction == UIButton::ButtonAction::Brake) Destroy(button->gameObject());
    LogCapture log;
    // Two seconds of frames, in which an error repeated on each frame would show up as many lines
    // instead of one.
    engine_->RunFrames(120, 1.0 / 60.0);
    int lines = 0;
    for (const auto& l : log.lines())
        if (l.level == LogLevel::Error && l.text.find("no Brake button") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    for (auto* s : FindObjectsOfType<Brumo::Statistics>())
        if (s->IsPlayer()) {
            EXPECT_EQ(s->GetComponent<Vehicle>()->controls().brake, 0);
        }
}

TEST_F(PlayerLap, TheCameraKeyAndPadButtonAskTheRaceForTheNextViewOncePerPress) {
    Load();
    int asked = 0;
    Subscription sub = Brumo::RaceManager::instance->events().switchCamera.Subscribe(
        control_, [&](const Brumo::CameraSwitchRequested&) { ++asked; });
    // The key stays down for ten frames and must count as a single press; an implementation that
    // looked at the held state would ask ten times.
    Input::Script().PressKey(KeyCode::V);
    engine_->RunFrames(10, 1.0 / 60.0);
    Input::Script().ReleaseKey(KeyCode::V);
    engine_->RunFrames(2, 1.0 / 60.0);
    EXPECT_EQ(asked, 1) << "held for ten frames, asked once";

    Input::Script().ConnectController();
    Input::Script().SetControllerButton(6, true);  // Back, held
    engine_->RunFrames(10, 1.0 / 60.0);
    ASSERT_EQ(control_->inputController, PlayerControl::InputController::XboxController);
    EXPECT_EQ(asked, 2) << "the pad is taken up in the physics step before the frame reads the press";
    // The button has to be seen up before it can be pressed again. Without these two frames the
    // next press would look like the same one still held, and the count would stay at 2.
    Input::Script().SetControllerButton(6, false);
    engine_->RunFrames(2, 1.0 / 60.0);
    Input::Script().SetControllerButton(6, true);
    engine_->RunFrames(5, 1.0 / 60.0);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(control_->respawnRequests(), 0) << "the camera is no respawn";
}

TEST_F(PlayerLap, TheOnScreenCameraButtonAsksTheRaceForTheNextView) {
    App::MutableOptions().platform = "android";
    ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("SunsetOval")));
    // Give the touch layout (shown once the player's control wires the panel) a camera button.
    GameObject* panel = GameObject::Find("MobileControls");
    ASSERT_NE(panel, nullptr);
    Transform* handbrake = panel->transform()->Find("TouchPanel/HandbrakeButton");
    ASSERT_NE(handbrake, nullptr);
    UIButton* camera = handbrake->gameObject()->GetComponent<UIButton>();
    ASSERT_NE(camera, nullptr);
    // The action is changed before the first frame, because the button gets its click handler and
    // its place in the input panel when things start. The handbrake slot of the panel therefore
    // stays empty.
    camera->buttonAction = UIButton::ButtonAction::SwitchCamera;
    engine_->RunFrames(2, 1.0 / 60.0);
    Brumo::InputManager* im = Brumo::InputManager::instance.get();
    ASSERT_NE(im, nullptr);
    EXPECT_FALSE(im->mobileInput.handBrake) << "a camera button is no handbrake";
    ASSERT_TRUE(camera->onClick) << "the camera button has its click handler";
    int asked = 0;
    Subscription sub = Brumo::RaceManager::instance->events().switchCamera.Subscribe(
        camera, [&](const Brumo::CameraSwitchRequested&) { ++asked; });
    // The click is handed straight to the button, so this covers what the click does and not
    // whether a touch at that place would reach it.
    PointerEventData click;
    click.pointerId = 0;
    camera->OnPointerClick(click);
    EXPECT_EQ(asked, 1);

    // Without a race there is nobody to ask, and the click does nothing.
    Brumo::RaceManager* race = Brumo::RaceManager::instance.get();
    // The race is only hidden, not destroyed: the pointer is kept and put back right after the
    // click, so the rest of the scene and the teardown find it again. The count staying at 1 shows
    // that the click was dropped.
    Brumo::RaceManager::instance = nullptr;
    camera->OnPointerClick(click);
    Brumo::RaceManager::instance = race;
    EXPECT_EQ(asked, 1);
}

}  // namespace

TEST(PlayerInputMapping, BothLookKeysTogetherLookBack) {
    // With left and right both held the look back is added and the two side flags stay set, so a
    // receiver must give back precedence over the sides.
    struct Case {
        LookReading held;
        bool left, right, back;
    };
    const Case cases[] = {
        {{false, false, false}, false, false, false},
        {{true, false, false}, true, false, false},
        {{false, true, false}, false, true, false},
        {{false, false, true}, false, false, true},
        {{true, true, false}, true, true, true},
    };
    for (const Case& c : cases) {
        const Brumo::CameraLookRequested look = PlayerControl::LookFrom(c.held);
        EXPECT_EQ(look.left, c.left);
        EXPECT_EQ(look.right, c.right);
        EXPECT_EQ(look.back, c.back) << c.held.left << c.held.right << c.held.back;
    }
    // The orbit values must pass through unchanged. Both 0.25 and -0.5 are exact in binary, so a
    // plain equality is enough.
    const LookReading orbit{false, false, false, 0.25f, -0.5f};
    EXPECT_EQ(PlayerControl::LookFrom(orbit).orbitX, 0.25f);
    EXPECT_EQ(PlayerControl::LookFrom(orbit).orbitY, -0.5f);
}

// The look keys and buttons reach the race's player camera, and letting go (or the control being switched
// off) brings the view back; the look-back key is no view switch.
TEST_F(PlayerLap, TheLookKeysAndButtonsTurnThePlayersCameraAndLettingGoBringsItBack) {
    Load();
    Brumo::PlayerCamera* cam = Brumo::PlayerCamera::instance.get();
    ASSERT_NE(cam, nullptr) << "the track has the race's player camera";
    int switches = 0, looks = 0;
    Subscription sw = Brumo::RaceManager::instance->events().switchCamera.Subscribe(
        control_, [&](const Brumo::CameraSwitchRequested&) { ++switches; });
    Subscription lk = Brumo::RaceManager::instance->events().look.Subscribe(
        control_, [&](const Brumo::CameraLookRequested&) { ++looks; });
    engine_->RunFrames(5, 1.0 / 60.0);
    // The control must not send an empty look request on each idle frame, which counting the
    // events shows and the camera's flags alone would not.
    EXPECT_EQ(looks, 0) << "nothing held, nothing asked";

    Input::Script().PressKey(KeyCode::Q);
    engine_->RunFrames(2, 1.0 / 60.0);
    EXPECT_TRUE(cam->lookLeft);
    EXPECT_FALSE(cam->lookRight);
    EXPECT_FALSE(cam->lookBack);
    Input::Script().PressKey(KeyCode::E);
    engine_->RunFrames(2, 1.0 / 60.0);
    EXPECT_TRUE(cam->lookBack) << "both look keys look back";
    Input::Script().ReleaseKey(KeyCode::Q);
    Input::Script().ReleaseKey(KeyCode::E);
    engine_->RunFrames(2, 1.0 / 60.0);
    EXPECT_FALSE(cam->lookLeft || cam->lookRight || cam->lookBack) << "let go, the view returns";
    // The count is taken after the frames in which the release was reported. If it still grew over
    // the next three frames, the control would be repeating the cleared request.
    const int afterRelease = looks;
    engine_->RunFrames(3, 1.0 / 60.0);
    EXPECT_EQ(looks, afterRelease) << "one cleared request, then silence";

    Input::Script().PressKey(KeyCode::C);
    engine_->RunFrames(2, 1.0 / 60.0);
    EXPECT_TRUE(cam->lookBack);
    EXPECT_EQ(switches, 0) << "C looks back; the view switch is V";
    // Switched off while looking back (the race finished, the AI took over): the view returns.
    control_->SetEnabled(false);
    // No frame runs between switching the control off and this check, so the cleared request has
    // to be sent by the switching off itself. A control that is off could not be relied on to send
    // it in a later frame.
    EXPECT_FALSE(cam->lookBack);
    control_->SetEnabled(true);
    // The key is let go and two frames pass before the pad is connected, so no key is still down
    // that could speak for the keyboard.
    Input::Script().ReleaseKey(KeyCode::C);
    engine_->RunFrames(2, 1.0 / 60.0);

    Input::Script().ConnectController();
    Input::Script().SetControllerButton(5, true);  // RB
    engine_->RunFrames(3, 1.0 / 60.0);
    ASSERT_EQ(control_->inputController, PlayerControl::InputController::XboxController);
    EXPECT_TRUE(cam->lookRight);
    EXPECT_FALSE(cam->lookLeft);
    Input::Script().SetControllerButton(5, false);
    // The shoulder button is released in the same step as the stick is clicked, so the look must
    // change from right to back without the right flag staying behind.
    Input::Script().SetControllerButton(9, true);  // right stick click
    Input::Script().SetControllerAxis(ControllerAxis::RightX, 0.8f);
    engine_->RunFrames(3, 1.0 / 60.0);
    EXPECT_TRUE(cam->lookBack);
    EXPECT_FALSE(cam->lookRight);
    EXPECT_GT(cam->orbitX, 0.5f) << "the right stick orbits";
    EXPECT_EQ(switches, 0);
}

TEST(ChaseLook, ReversingFasterThanTwoMetresASecondLooksBack) {
    EXPECT_FALSE(Brumo::PlayerCamera::LooksBack(false, {0, 0, 10}));
    EXPECT_FALSE(Brumo::PlayerCamera::LooksBack(false, {0, 0, -1.9f}));
    EXPECT_TRUE(Brumo::PlayerCamera::LooksBack(false, {0, 0, -2.0f}));
    EXPECT_TRUE(Brumo::PlayerCamera::LooksBack(true, {0, 0, 10}));
    EXPECT_FALSE(Brumo::PlayerCamera::LooksBack(false, {-5, 0, 0})) << "sideways is not backwards";
}
