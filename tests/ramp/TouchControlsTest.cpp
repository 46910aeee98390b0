// The on-screen pedals of the ramp level drive the car with pointers: fingers on a phone, the mouse on a
// desktop. Runs the shipped scene headless with scripted touches.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/ramp/MegaRampHandler.h"
#include "vehicles/Vehicle.h"
#include "vehicles/PlayerDriver.h"
#include "vehicles/TouchControls.h"
#include "vehicles/TouchPedal.h"
#include "platform/core/Engine.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/RectTransform.h"

namespace {
class TouchPedals : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("rl-touch-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        Resources::SetRoot(RAMPLINE_ASSETS);
        ASSERT_TRUE(Prefs::Open((dir_ / "prefs.db").string()));
        engine_ = std::make_unique<Engine>();
        std::string error;
        engine_->SetBuildList(SceneLoader::ReadBuildList(error));
        ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("MegaRamp")));
        Frames(30);  // settle on the start line
        car_ = MegaRampHandler::instance->currentCar->GetComponent<Vehicle>();
        ASSERT_NE(car_, nullptr);
        ASSERT_NE(dynamic_cast<PlayerDriver*>(car_->driver()), nullptr) << "the player drives";
    }
    void TearDown() override {
        Input::Script().Reset();
        engine_.reset();
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }
    void Frames(int n) { engine_->RunFrames(n, 1.0 / 60.0); }
    // The screen centre of an on-screen control, by object name.
    Vec2 Centre(const char* name) {
        GameObject* go = GameObject::Find(name);
        EXPECT_NE(go, nullptr) << name;
        Vec2 c[4];
        go->GetComponent<RectTransform>()->GetScreenCorners(c);
        return (c[0] + c[2]) * 0.5f;
    }

    std::filesystem::path dir_;
    std::unique_ptr<Engine> engine_;
    Vehicle* car_ = nullptr;
};
}  // namespace

TEST_F(TouchPedals, TwoFingersAccelerateAndSteerTogetherAndLiftingLetsGo) {
    float yaw0 = car_->transform()->eulerAngles().y;
    Input::Script().BeginTouch(0, Centre("GasPedal"));
    Frames(90);
    EXPECT_GT(car_->SpeedKmh(), 20.0f);
    EXPECT_EQ(car_->controls().throttle, 1.0f);

    Input::Script().BeginTouch(1, Centre("RightPedal"));
    Frames(20);
    EXPECT_GT(car_->controls().steering, 0.5f);
    EXPECT_GT(Mathf::DeltaAngle(yaw0, car_->transform()->eulerAngles().y), 1.0f) << "the car turns right";
    EXPECT_EQ(car_->controls().throttle, 1.0f) << "the first finger still holds the gas";

    Input::Script().EndTouch(0);
    Input::Script().EndTouch(1);
    Frames(2);
    EXPECT_EQ(car_->controls().throttle, 0.0f);
    EXPECT_EQ(car_->controls().steering, 0.0f);
}

TEST_F(TouchPedals, TheMouseIsAPointerToo) {
    Input::Script().SetMousePosition(Centre("GasPedal"));
    Input::Script().SetMouseButton(0, true);
    Frames(60);
    EXPECT_GT(car_->SpeedKmh(), 10.0f);
    Input::Script().SetMouseButton(0, false);
    Frames(2);
    EXPECT_EQ(car_->controls().throttle, 0.0f);
}

TEST_F(TouchPedals, HidingTheControlsReleasesAHeldPedal) {
    Input::Script().BeginTouch(0, Centre("GasPedal"));
    Frames(5);
    auto* gas = GameObject::Find("GasPedal")->GetComponent<TouchPedal>();
    // Without this check the last expectation would also pass for a pedal that was never pressed.
    ASSERT_TRUE(gas->held());
    GameObject::Find("PlayerControllerUI")->SetActive(false);  // the pause panel does this
    // No frame runs after SetActive, so the release has to happen during the deactivation itself
    // and not in a later update.
    EXPECT_FALSE(gas->held());
}

TEST_F(TouchPedals, EscapePausesAndEscapeAgainResumes) {
    GameObject* panel = GameObject::Find("GameUI")->transform()->Find("PausePanel")->gameObject();
    // Press and release each get a frame of their own, so the second tap arrives as a new key
    // press and not as a key still held.
    auto tap = [&] {
        Input::Script().PressKey(KeyCode::Escape);
        Frames(1);
        Input::Script().ReleaseKey(KeyCode::Escape);
        Frames(1);
    };
    tap();
    EXPECT_TRUE(panel->activeSelf());
    // The frames of the second tap run at time scale 0, so resuming must not depend on scaled time
    // moving on.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    tap();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

// The ramp car's own rule over the shared readings: keys and pedals add up (a brake does not take the
// throttle away, unlike the race's control), Space is the handbrake, and in tilt mode the sideways
// acceleration steers at twice its value in g.
TEST_F(TouchPedals, KeysPedalsAndTiltMakeTheRampCarsControls) {
    auto* touch = FindObjectOfType<TouchControls>();
    ASSERT_NE(touch, nullptr);
    Input::Script().SetAxis("Vertical", -0.5f);
    Input::Script().BeginTouch(0, Centre("GasPedal"));
    Input::Script().PressKey(KeyCode::Space);
    Frames(2);
    EXPECT_EQ(car_->controls().throttle, 1.0f);
    EXPECT_EQ(car_->controls().brake, 0.5f);
    EXPECT_EQ(car_->controls().handbrake, 1.0f);
    Input::Script().EndTouch(0);
    Input::Script().ReleaseKey(KeyCode::Space);
    Input::Script().ClearAxis("Vertical");

    touch->SetControlIndex(TouchControls::Tilt);
    Input::Script().SetAxis("Horizontal", 0.1f);
    Input::Script().SetAcceleration({0.2f, 0, -1});
    Input::Script().BeginTouch(1, Centre("RightPedal"));  // the steering pedals do not steer in tilt mode
    Frames(2);
    EXPECT_FLOAT_EQ(car_->controls().steering, 0.5f) << "0.1 from the keys + 2 x 0.2 g";
    EXPECT_EQ(car_->controls().handbrake, 0.0f);
    Input::Script().SetAcceleration({-0.8f, 0, -1});
    Frames(2);
    EXPECT_FLOAT_EQ(car_->controls().steering, -1.0f) << "clamped at full lock";

    touch->SetControlIndex(TouchControls::TouchButtons);
    Frames(2);
    EXPECT_FLOAT_EQ(car_->controls().steering, 1.0f) << "the right pedal steers again, tilt does not";
}
