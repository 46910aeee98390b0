// Who drives a car: one driver at a time, changed in one call, and the hold a race puts on the player's
// car after the finish.
#include "CarFixture.h"
#include "race/RacerVehicle.h"
#include "vehicles/HoldDriver.h"

TEST_F(CarTest, TheHoldAfterTheFinishStopsTheCarAndKeepsTheHandbrakeOnEveryStep) {
    Ground();
    PlayerCar* car = SpawnCar();
    auto* pilot = car->gameObject()->AddComponent<CarAutopilot>();  // takes the wheel
    pilot->targets = {{0, 0, 2000}};
    pilot->targetSpeed = 90;
    Steps(300);
    ASSERT_EQ(car->driver(), pilot);
    ASSERT_GT(car->SpeedKmh(), 60.0f);

    Brumo::RacerVehicle::Hold(car->gameObject());
    EXPECT_NE(dynamic_cast<HoldDriver*>(car->driver()), nullptr);
    int handbrakeSteps = 0;
    for (int i = 0; i < 400; ++i) {
        Steps(1);
        handbrakeSteps += car->controls().handbrake == 1.0f ? 1 : 0;
        EXPECT_EQ(car->controls().throttle, 0.0f);
    }
    EXPECT_EQ(handbrakeSteps, 400) << "nothing else writes the controls while the car is held";
    EXPECT_LT(car->SpeedKmh(), 1.0f);
    // The autopilot still exists and is enabled, but it is not the driver: the car stays put.
    EXPECT_TRUE(pilot->enabled());
    Vec3 stopped = car->transform()->position();
    Steps(200);
    EXPECT_LT(Vec3::Distance(stopped, car->transform()->position()), 0.05f);
}

TEST_F(CarTest, ControlsThatAreNotFiniteOrOutOfRangeAreMadeSafeBeforeTheCarUsesThem) {
    Ground();
    PlayerCar* car = SpawnCar();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Pedals(car) = {.throttle = nan, .brake = 7, .steering = -3, .handbrake = -1, .nitro = true};
    Steps(1);
    EXPECT_EQ(car->controls(), (VehicleControls{.throttle = 0, .brake = 1, .steering = -1, .handbrake = 0, .nitro = true}));
}
