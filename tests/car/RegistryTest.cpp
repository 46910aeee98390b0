// The package's shared state: the active player vehicle, the mobile control index, activation and moves.
#include "CarFixture.h"
#include "vehicles/TouchControls.h"

TEST_F(CarTest, TheActivePlayerVehicleIsTheCarGivenControlLast) {
    Ground();
    EXPECT_EQ(PlayerCar::ActivePlayerVehicle(), nullptr);
    PlayerCar* a = SpawnCar({-10, 0.05f, 0});
    PlayerCar* b = SpawnCar({10, 0.05f, 0});
    a->controllable = b->controllable = false;
    EXPECT_EQ(PlayerCar::ActivePlayerVehicle(), b);  // none has control: the one enabled last
    Steps(1);
    b->controllable = true;
    Steps(1);
    a->controllable = true;
    Steps(1);
    EXPECT_EQ(PlayerCar::ActivePlayerVehicle(), a);
    a->gameObject()->SetActive(false);
    EXPECT_EQ(PlayerCar::ActivePlayerVehicle(), b);
    Pedals(b).throttle = 1;
    Steps(100);
    EXPECT_NEAR(PlayerCar::ActivePlayerVehicle()->SpeedKmh(), b->rigid()->velocity().Magnitude() * 3.6f, 1.0f);
    EXPECT_GT(PlayerCar::ActivePlayerVehicle()->SpeedKmh(), 30.0f);
}

TEST_F(CarTest, TheMobileControlIndexCyclesThroughThreeModes) {
    auto* touch = GameObject::Create("Controls")->AddComponent<TouchControls>();
    int seen[4];
    for (int& s : seen) {
        s = touch->mode();
        touch->ChangeControl();
    }
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 1);
    EXPECT_EQ(seen[2], 2);
    EXPECT_EQ(seen[3], 0);
    touch->SetControlIndex(5);
    EXPECT_EQ(touch->mode(), 0);
    touch->SetControlIndex(-1);
    EXPECT_EQ(touch->mode(), 0);
    // UI buttons reach it by name.
    const ComponentType* type = Registry::Find("TouchControls");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->FindMethod("ChangeControl"), nullptr);
    (*type->FindMethod("ChangeControl"))(*touch, CallArg{});
    EXPECT_EQ(touch->mode(), 1);
}

TEST_F(CarTest, ACarSwitchedOnLaterAndMovedToItsStartDrivesFromThere) {
    Ground();
    PlayerCar* car = SpawnCar({0, 0.05f, 0});
    GameObject* go = car->gameObject();
    go->SetActive(false);
    Steps(10);
    // As a level start does it: switch the car on, then set its position and its rotation.
    go->SetActive(true);
    go->transform()->SetPosition({50, 0.05f, 20});
    go->transform()->SetRotation(Quat::Euler(0, 90, 0));
    car->controllable = true;
    Steps(60);
    Vec3 p = go->transform()->position();
    EXPECT_NEAR(p.x, 50, 0.2f);
    EXPECT_NEAR(p.z, 20, 0.2f);
    EXPECT_NEAR(p.y, 0, 0.1f);
    Pedals(car).throttle = 1;
    Steps(100);
    EXPECT_GT(go->transform()->position().x, 60);  // drives along its new heading (+X)
    EXPECT_NEAR(go->transform()->position().z, 20, 1.0f);
    // Teleporting a moving car keeps it on its wheels at the new place.
    go->transform()->SetPosition({-200, 0.05f, -200});
    Steps(5);
    EXPECT_NEAR(go->transform()->position().z, -200, 0.5f);
    EXPECT_TRUE(car->isGrounded());
}

TEST_F(CarTest, TheAutopilotDrivesThroughItsTargetsAndStops) {
    Ground();
    PlayerCar* car = SpawnCar();
    Driver* own = car->driver();  // the test's driver, until the pilot takes over
    auto* pilot = car->gameObject()->AddComponent<CarAutopilot>();
    pilot->targets = {{0, 0, 80}, {60, 0, 140}, {60, 0, 260}};
    pilot->targetSpeed = 70;
    EXPECT_EQ(car->driver(), pilot);
    int steps = 0;
    while (!pilot->finished() && steps < 3000) {
        Steps(1);
        ++steps;
    }
    ASSERT_TRUE(pilot->finished());
    Vec3 p = car->transform()->position();
    EXPECT_NEAR(p.x, 60, pilot->arriveRadius);
    EXPECT_NEAR(p.z, 260, pilot->arriveRadius * 2);
    Steps(300);
    EXPECT_LT(car->SpeedKmh(), 1.0f);  // braked at the end
    // Switched off, it hands the car back to the driver it took over from.
    pilot->SetEnabled(false);
    EXPECT_EQ(car->driver(), own);
}

TEST_F(CarTest, TheAutopilotFollowsATargetFunction) {
    Ground();
    PlayerCar* car = SpawnCar();
    auto* pilot = car->gameObject()->AddComponent<CarAutopilot>();
    // A route follower: always aim 15 m ahead on a circle of radius 50 around (50, 0, 0).
    pilot->nextTarget = [](const Vehicle& c, Vec3& target, float& speed) {
        Vec3 p = c.transform()->position() - Vec3{50, 0, 0};
        float a = std::atan2(p.z, p.x) - 15.0f / 50.0f;
        target = Vec3{50 + 50 * std::cos(a), 0, 50 * std::sin(a)};
        speed = 50;
        return true;
    };
    Steps(1500);
    Vec3 p = car->transform()->position() - Vec3{50, 0, 0};
    EXPECT_NEAR(std::hypot(p.x, p.z), 50.0f, 4.0f);  // on the circle
    EXPECT_NEAR(car->SpeedKmh(), 50.0f, 8.0f);
}
