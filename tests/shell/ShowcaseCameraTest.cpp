// The showcase cameras and turntables: which of them follow game time, and the guards on their inputs.
#include <gtest/gtest.h>

#include <memory>

#include "game/showcase/CameraMove.h"
#include "game/showcase/CameraRotate.h"
#include "game/showcase/CameraRotateArround.h"
#include "game/showcase/CameraSwitcher.h"
#include "game/ramp/FollowCamera.h"
#include "game/ramp/MegaRampHandler.h"
#include "game/showcase/RotateTanks.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"

namespace {
class Showcase : public ::testing::Test {
protected:
    void SetUp() override { engine_ = std::make_unique<Engine>(); }
    void TearDown() override {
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
    Frames(2);
    Time::SetTimeScale(0.0f);  // a result panel
    const Vec3 camBefore = orbit->transform()->position();
    const Quat tableBefore = table->transform()->rotation();
    Frames(60);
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
    target->transform()->SetPosition({10, 0, 10});
    Frames(30);
    EXPECT_EQ(cam->transform()->position().x, before.x) << "not even following the target";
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
    sw->SwitchCam(1);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    for (int bad : {2, -1, 99}) {
        sw->SwitchCam(bad);
        EXPECT_FALSE(a->activeSelf()) << bad;
        EXPECT_FALSE(b->activeSelf()) << bad;
    }
}
