// The showcase cameras and turntables: which of them follow game time, and the guards on their inputs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/showcase/CameraMove.h"
#include "game/showcase/CameraRotate.h"
#include "game/showcase/CameraRotateArround.h"
#include "game/showcase/CameraSwitcher.h"
#include "game/ramp/FollowCamera.h"
#include "game/ramp/MegaRampHandler.h"
#include "game/showcase/RotateTanks.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "game/shell/MenuLinks.h"
#include "game/shell/MenuManager.h"
#include "tests/shell/ShippedMenuFixture.h"

namespace {
// Steps an engine by hand at 60 frames a second and compares positions, rotations or public fields
// before and after. Each test attaches one or two of the components to bare objects, runs some
// frames so that they settle, takes a snapshot, changes one condition and runs on.
class Showcase : public ::testing::Test {
protected:
    void SetUp() override { engine_ = std::make_unique<Engine>(); }
    void TearDown() override {
        // The time scale is set through a static call, so it is put back here, where a failed
        // assertion cannot skip it.
        Time::SetTimeScale(1.0f);
        engine_.reset();
    }
    void Frames(int n) { engine_->RunFrames(n, 1.0 / 60.0); }
    GameObject* Make(const char* name, Vec3 pos = {0, 0, 0}) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        return go;
    }
    std::unique_ptr<Engine> engine_;
};
}  // namespace

TEST_F(Showcase, OnlyTheFinishOrbitKeepsTurningWhileGameTimeStands) {
    GameObject* target = Make("Car");
    GameObject* orbit = Make("FinishCam", {0, 2, -6});
    orbit->AddComponent<CameraRotateArround>()->target = target;
    GameObject* table = Make("Turntable");
    table->AddComponent<RotateTanks>()->speed = 30;
    // Lets both components start before the snapshots, so that start-up movement is not measured.
    Frames(2);
    Time::SetTimeScale(0.0f);  // a result panel
    const Vec3 camBefore = orbit->transform()->position();
    const Quat tableBefore = table->transform()->rotation();
    Frames(60);
    // Sixty frames are one second: at a horizontal radius of 6, a turn of 50 degrees moves the
    // camera 2 * 6 * sin(25), about 5.1.
    EXPECT_GT((orbit->transform()->position() - camBefore).Magnitude(), 1.0f) << "50 degrees a second, unscaled";
    EXPECT_NEAR(orbit->transform()->position().y, 2.0f, 1e-3f);
    EXPECT_NEAR((orbit->transform()->position() - target->transform()->position()).Magnitude(),
                (camBefore - target->transform()->position()).Magnitude(), 1e-3f) << "it orbits at its distance";
    EXPECT_LT(Quat::Angle(tableBefore, table->transform()->rotation()), 1e-3f) << "the turntable stops with game time";
}

TEST_F(Showcase, TheIdleSpinStartsAfterItsDelayAndKeepsGoing) {
    GameObject* target = Make("Car");
    GameObject* cam = Make("Cam", {0, 1, -5});
    auto* rotate = cam->AddComponent<CameraRotate>();
    rotate->targetObject = target;
    Frames(40);  // 0.02 a frame: 0.8 < rotateOnOff (1)
    EXPECT_EQ(rotate->idleSmooth, 0.0f);
    // Now 70 frames in all, 70 * 0.02 = 1.4, which is past the delay of 1.
    Frames(30);
    const float x1 = rotate->xDeg;
    EXPECT_GT(rotate->idleSmooth, 0.0f);
    Frames(60);
    EXPECT_GT(rotate->xDeg, x1) << "it never stops";
}

TEST_F(Showcase, TheTouchOrbitStaysPutWithoutDrag) {
    GameObject* target = Make("Car");
    GameObject* cam = Make("Camera-4-Orbit", {3, 3, -3});
    cam->AddComponent<Camera>();
    auto* move = cam->AddComponent<CameraMove>();
    move->isGarage = true;
    move->target = target;
    Frames(30);
    const Vec3 before = cam->transform()->position();
    // The target moves while canDrag is still false; following it would show in x.
    target->transform()->SetPosition({10, 0, 10});
    Frames(30);
    EXPECT_EQ(cam->transform()->position().x, before.x) << "not even following the target";
    // Allowing drag is enough to bring the camera to its orbit distance from the target's new
    // place within two frames.
    move->canDrag = true;
    Frames(2);
    EXPECT_NEAR((cam->transform()->position() - target->transform()->position()).Magnitude(), move->distance, 0.01f);
}

// The ramp level has no race: its finish orbit and chase rig take the level handler's car. A stray object
// tagged "Player" (another of the level's cars) stands before it in the scene and must not be taken.
TEST_F(Showcase, TheRampCamerasTakeTheLevelsCarNotAnObjectTaggedPlayer) {
    Log::SetQuiet(true);  // the handler has no levels here and says so
    GameObject* stray = Make("OtherCar", {-50, 0, 0});
    stray->tag = "Player";
    GameObject* car = Make("ChosenCar", {20, 0, 5});
    car->tag = "Player";
    auto* handler = Make("Handler")->AddComponent<MegaRampHandler>();
    GameObject* orbitCam = Make("FinishOrbit", {3, 3, -3});
    orbitCam->AddComponent<Camera>();
    auto* orbit = orbitCam->AddComponent<CameraMove>();
    auto* garage = Make("GarageOrbit")->AddComponent<CameraMove>();
    garage->isGarage = true;
    auto* rig = Make("Rig")->AddComponent<FollowCamera>();
    Frames(1);
    handler->currentCar = car;  // as Start_Level places the chosen car
    Frames(10);
    EXPECT_EQ(orbit->target.get(), nullptr) << "taken only 0.3 s after its start";
    Frames(20);
    EXPECT_EQ(orbit->target.get(), car);
    EXPECT_EQ(garage->target.get(), nullptr) << "the garage's orbit keeps the model it was given";
    EXPECT_LT((rig->transform()->position() - car->transform()->position()).Magnitude(), 12.0f);
    Log::SetQuiet(false);
}

TEST_F(Showcase, SwitchingToACameraThatIsNotThereLeavesEveryCameraOff) {
    GameObject* a = Make("A");
    GameObject* b = Make("B");
    auto* sw = Make("Switcher")->AddComponent<CameraSwitcher>();
    sw->cams = {a, b};
    // Indices count from 0, so 1 selects B.
    sw->SwitchCam(1);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    // With two cameras, 2 is the first index past the end. That call finds B still on and must
    // switch it off; the later ones check that nothing comes back on.
    for (int bad : {2, -1, 99}) {
        sw->SwitchCam(bad);
        EXPECT_FALSE(a->activeSelf()) << bad;
        EXPECT_FALSE(b->activeSelf()) << bad;
    }
}

// The shipped menu scene's showcase, as a player meets it: the turntable that carries the shown car, the
// garage's three views and the touch orbit's drag, the blinking drag hint and the settings' rate button.
namespace {

class ShowroomScene : public ShippedMenuFixture {
protected:
    void SetUp() override {
        OpenStore("rl-showroom-");
        Open();
    }
    // A click on something the player can see: the element must be on screen.
    void Click(const char* name) {
        GameObject* go = GameObject::Find(name);
        ASSERT_NE(go, nullptr) << name;
        ASSERT_TRUE(go->activeInHierarchy()) << name << " is not on screen";
        ShippedMenuFixture::Click(name);
    }
    static GameObject* Obj(const char* name) {
        GameObject* g = GameObject::Find(name);
        EXPECT_NE(g, nullptr) << name;
        return g;
    }
    // Degrees turned from `from` to `to`, in -180..180.
    static float Turned(float from, float to) { return std::remainder(to - from, 360.0f); }

};

TEST_F(ShowroomScene, TheTurntableCarriesTheShownCarTurnsByItselfAndUnderADrag) {
    GameObject* pivot = Obj("TurntablePivot");
    GameObject* car = Obj("Showroom_Apex");
    ASSERT_TRUE(pivot && car);
    ASSERT_TRUE(car->activeInHierarchy());
    EXPECT_EQ(car->transform()->parent(), pivot->transform()) << "the car stands on the turntable";
    EXPECT_EQ(Obj("Turntable")->transform()->parent(), pivot->transform());

    // Nobody drags: the disc and the car turn together, 12 degrees a second.
    const float pivot0 = pivot->transform()->yaw(), car0 = car->transform()->yaw();
    const Quat carLocal = car->transform()->localRotation();
    Frames(60);
    EXPECT_NEAR(Turned(pivot0, pivot->transform()->yaw()), 12.0f, 0.5f);
    EXPECT_NEAR(Turned(car0, car->transform()->yaw()), 12.0f, 0.5f);
    EXPECT_EQ(car->transform()->localRotation(), carLocal) << "the menu manager leaves the car to the turntable";

    // A drag on the showroom's free space (right of the menu's buttons): moving left turns it one way at
    // the drag speed, moving right the other way; standing still while held does not turn it.
    const Vec2 at{Screen::width() * 0.72f, Screen::height() * 0.55f};
    Input::Script().SetMousePosition(at);
    Input::Script().SetMouseButton(0, true);
    Frames(1);
    struct Move {
        float dx;
        float degrees;  // over 30 frames
    } moves[] = {{-4.0f, 75.0f}, {+4.0f, -75.0f}, {0.0f, 0.0f}};
    Vec2 p = at;
    for (const Move& m : moves) {
        const float before = pivot->transform()->yaw();
        for (int i = 0; i < 30; ++i) {
            p.x += m.dx;
            Input::Script().SetMousePosition(p);
            Frames(1);
        }
        EXPECT_NEAR(Turned(before, pivot->transform()->yaw()), m.degrees, 3.0f) << m.dx;
    }
    Input::Script().SetMouseButton(0, false);
    Frames(1);
    const float released = pivot->transform()->yaw();
    Frames(30);
    EXPECT_NEAR(Turned(released, pivot->transform()->yaw()), 6.0f, 0.5f) << "let go, it turns by itself again";

    // The next car takes the shown car's place on the turntable, at its angle.
    Click("GarageButton");
    const float shown = car->transform()->yaw();
    Click("NextArrow");
    GameObject* next = Obj("Showroom_Slider");
    ASSERT_TRUE(next && next->activeInHierarchy());
    EXPECT_FALSE(car->activeSelf());
    EXPECT_EQ(next->transform()->parent(), pivot->transform());
    EXPECT_NEAR(Turned(shown, next->transform()->yaw()), 0.0f, 2.0f);
}

TEST_F(ShowroomScene, TheGaragesViewsSwitchTheCameraAndOnlyTheTouchOrbitDrags) {
    // The two garage views start off, so they are reached through the switcher that holds them.
    GameObject* views = Obj("ShowcaseViews");
    ASSERT_NE(views, nullptr);
    auto* switcher = views->GetComponent<CameraSwitcher>();
    ASSERT_TRUE(switcher && switcher->cams.size() == 3);
    GameObject* menuCam = switcher->cams[0].get();
    GameObject* orbit = switcher->cams[1].get();
    GameObject* spin = switcher->cams[2].get();
    ASSERT_TRUE(menuCam && orbit && spin);
    EXPECT_EQ(menuCam, Obj("Main Camera"));
    EXPECT_EQ(orbit->name, "Camera-4-Orbit");
    EXPECT_EQ(spin->name, "Camera-4-Spin");
    auto* move = orbit->GetComponent<CameraMove>();
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(menuCam->activeSelf());
    EXPECT_FALSE(orbit->activeSelf());
    EXPECT_FALSE(spin->activeSelf());
    EXPECT_EQ(GameObject::Find("ViewBox"), nullptr) << "the view buttons are the garage's, not on the main panel";

    Click("GarageButton");
    struct Case {
        const char* button;
        GameObject* on;
        bool drag;
    } cases[] = {{"ViewOrbitButton", orbit, true}, {"ViewSpinButton", spin, false},
                 {"ViewOrbitButton", orbit, true}, {"ViewMenuButton", menuCam, false}};
    for (const Case& c : cases) {
        Click(c.button);
        for (GameObject* cam : {menuCam, orbit, spin})
            EXPECT_EQ(cam->activeSelf(), cam == c.on) << c.button << ": " << cam->name;
        EXPECT_EQ(move->canDrag, c.drag) << c.button;
        ASSERT_NE(Camera::main(), nullptr) << c.button << ": the menu still has a main camera to pick with";
        EXPECT_EQ(Camera::main()->gameObject(), c.on) << c.button;
    }

    // The spin view's idle orbit eases in after its delay (slowly: it is at full speed some thirteen
    // seconds on) and circles the showroom car.
    Click("ViewSpinButton");
    const Vec3 start = spin->transform()->position();
    Frames(60 * 15);
    const Vec3 later = spin->transform()->position();
    EXPECT_GT((later - start).Magnitude(), 0.5f) << "the idle spin moves the camera";
    GameObject* target = Obj("CamTarget");
    EXPECT_NEAR((later - target->transform()->position()).Magnitude(), 7.8f, 0.3f) << "at its distance";

    // Leaving the garage, from any view, goes back to the menu's own camera with no drag left on.
    Click("ViewOrbitButton");
    Click("GarageBackButton");
    EXPECT_TRUE(menuCam->activeSelf());
    EXPECT_FALSE(orbit->activeSelf());
    EXPECT_FALSE(spin->activeSelf());
    EXPECT_FALSE(move->canDrag);
}

TEST_F(ShowroomScene, TheDragHintBlinksAndTheSettingsRateButtonOpensTheRatingLink) {
    Click("GarageButton");
    GameObject* hint = Obj("DragHint");
    ASSERT_TRUE(hint && hint->activeInHierarchy());
    auto* text = hint->GetComponent<Text>();
    float lo = 1, hi = 0;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        lo = std::min(lo, text->color.a);
        hi = std::max(hi, text->color.a);
    }
    EXPECT_LT(lo, 0.1f) << "fades out";
    EXPECT_GT(hi, 0.9f) << "and back in";

    Click("GarageBackButton");
    Click("SettingsButton");
    Click("SettingsRateButton");
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], MenuLinks::RateLink());
}

}  // namespace
