// The drift scorer on the shipped vehicles: what it reads from a real car (the slide flag, the speed in
// mph, the penalty surface) and that a motorbike carries one switched off.
#include <gtest/gtest.h>

#include "race/DriftPointController.h"
#include "tests/vehicles/VehicleFixture.h"

using namespace Brumo;

class DriftVehicle : public VehicleTest {};

TEST_F(DriftVehicle, ACarReportsItsSlideAndItsSpeedInMph) {
    Ground();
    GameObject* go = Spawn("Apex");
    ASSERT_NE(go, nullptr);
    auto* d = go->AddComponent<DriftPointController>();
    Frames(1);
    ASSERT_TRUE(d->enabled());
    Vehicle* v = go->GetComponent<Vehicle>();
    // Set up as in a drift race; full throttle, then a hard turn with the handbrake: the rear steps out.
    v->ApplyDriftSetup();
    Pedals().throttle = 1;
    Frames(240);
    ASSERT_GT(v->SpeedMph(), 20) << "speed";
    Pedals().steering = 1;
    Pedals().handbrake = 1;
    bool slid = false;
    for (int k = 0; k < 180 && !slid; ++k) {
        Frames(1);
        const DriftFrame f = d->ReadFrame(1.0f / 60.0f);
        EXPECT_EQ(f.drifting, v->drifting);
        EXPECT_NEAR(f.speedMph, v->rigid()->velocity().Magnitude() * 2.237f, 1e-3f);
        slid = f.drifting;
    }
    EXPECT_TRUE(slid);
    v->drifting = false;
    EXPECT_FALSE(d->ReadFrame(0.1f).drifting);
    EXPECT_FLOAT_EQ(d->ReadFrame(0.1f).dt, 0.1f);
    auto* car = go->GetComponent<Car_Controller>();
    car->onPenaltySurface = true;
    EXPECT_TRUE(d->ReadFrame(0.1f).offRoad);
}

TEST_F(DriftVehicle, AMotorbikeScoresNoDrifts) {
    Ground();
    GameObject* go = Spawn("Scrambler");
    ASSERT_NE(go, nullptr);
    auto* d = go->AddComponent<DriftPointController>();
    Frames(1);
    EXPECT_FALSE(d->enabled());
    EXPECT_EQ(d->MedalPoints(), 0);
}
