// The ramp car from its template: pace, brakes, reverse, parking, jumps, and its own input.
#include <cmath>

#include "CarFixture.h"
#include "vehicles/PlayerDriver.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"

// Drives the car through timed manoeuvres and checks speeds, distances and final pose against
// ranges, with times counted in 0.02 s steps. Pedal values stay as set until a test changes them,
// so most tests set a pedal once and then step. Loops that wait for a speed here carry a step
// limit where a slow car should fail a check. Tests with several cases, and the repeat-run test,
// assign a new engine for each drive, so no body or motion carries over.
TEST_F(CarTest, ReachesHundredInFourToSixSecondsAndTopsOutNearHundredEighty) {
    Ground();
    // The start near the ground's edge leaves room: 25 s at 50 m/s is 1250 m, which would end at z
    // = 300, well short of the edge at 1000.
    PlayerCar* car = SpawnCar({0, 0.05f, -950});
    Steps(25);
    Pedals(car).throttle = 1;
    int steps = 0;
    // The limit of 1000 steps is 20 s, so a car that never gets to 100 ends the loop and fails the
    // 6 s check.
    while (car->SpeedKmh() < 100 && steps < 1000) {
        Steps(1);
        ++steps;
    }
    float zeroToHundred = Seconds(steps);
    EXPECT_GE(zeroToHundred, 4.0f);
    EXPECT_LE(zeroToHundred, 6.0f);
    Steps(1250 - steps);  // 25 s of full throttle in all
    EXPECT_GT(car->SpeedKmh(), 170.0f);
    EXPECT_LT(car->SpeedKmh(), 185.0f);
    EXPECT_NEAR(car->transform()->position().x, 0.0f, 0.5f);  // straight as an arrow
    EXPECT_GT(car->transform()->up().y, 0.99f);
    RecordProperty("zeroToHundred", std::to_string(zeroToHundred));
    RecordProperty("topSpeed", std::to_string(car->SpeedKmh()));
}

TEST_F(CarTest, BrakesFromHundredToAStandstillAndStaysThere) {
    Ground();
    PlayerCar* car = SpawnCar({0, 0.05f, -500});
    Pedals(car).throttle = 1;
    while (car->SpeedKmh() < 100) Steps(1);
    Pedals(car).throttle = 0;
    Pedals(car).brake = 1;
    float startZ = car->transform()->position().z;
    int steps = 0;
    while (car->SpeedKmh() > 0.5f && steps < 500) {
        Steps(1);
        ++steps;
    }
    float distance = car->transform()->position().z - startZ;
    EXPECT_LT(Seconds(steps), 4.0f);
    // 100 km/h is 27.8 m/s, so stopping in 25 m takes a mean of about 1.6 g and in 55 m about 0.7
    // g.
    EXPECT_GT(distance, 25.0f);  // the tyres' grip (about 1.3 g) bounds it
    EXPECT_LT(distance, 55.0f);
    // The brake is released as soon as the car has all but stopped, because holding it at a
    // standstill selects reverse, as the next test shows.
    Pedals(car).brake = 0;  // no pedal: the car holds itself
    float z = car->transform()->position().z;
    Steps(150);
    EXPECT_NEAR(car->transform()->position().z, z, 0.05f);
    EXPECT_FALSE(car->reversing);
}

TEST_F(CarTest, BrakingAtAStandstillReversesUpToTheReverseLimit) {
    Ground();
    PlayerCar* car = SpawnCar();
    Steps(25);
    Pedals(car).brake = 1;
    Steps(400);
    EXPECT_TRUE(car->reversing);
    // Forward speed is signed and goes negative in reverse, so the limit is a lower bound, with 1
    // km/h of tolerance.
    EXPECT_LT(car->ForwardSpeedKmh(), -30.0f);
    EXPECT_GT(car->ForwardSpeedKmh(), -car->maxReverseSpeed - 1.0f);
}

TEST_F(CarTest, ACarWithoutControlIgnoresItsPedals) {
    Ground();
    PlayerCar* car = SpawnCar();
    car->controllable = false;
    Pedals(car).throttle = 1;
    Pedals(car).steering = 1;
    Steps(100);
    EXPECT_LT(car->SpeedKmh(), 0.5f);
    // The pedals are still pressed from before, so giving back control is the only change between
    // the two halves.
    car->controllable = true;
    Steps(100);
    EXPECT_GT(car->SpeedKmh(), 20.0f);
}

TEST_F(CarTest, ParkedOnAFifteenDegreeSlopeWithNoPedalItDoesNotMove) {
    struct Case {
        const char* name;
        float yaw;
    } cases[] = {{"nose up", 0}, {"nose down", 180}, {"across", 90}};
    for (const Case& c : cases) {
        engine_ = std::make_unique<Engine>();
        Quat tilt = Quat::Euler(-15.0f, 0, 0);
        GameObject* hill = Block("Hill", tilt * Vec3{0, -0.5f, 0}, {80, 1, 80}, tilt);
        (void)hill;
        // The yaw is applied before the tilt, so the car turns within the plane of the slope and
        // all three cases start with the wheels parallel to it.
        PlayerCar* car = SpawnCar(tilt * Vec3{0, 0.05f, 0}, tilt * Quat::Euler(0, c.yaw, 0));
        // Three seconds to settle on the suspension, so that this movement is not counted as
        // creep.
        Steps(150);
        Vec3 start = car->transform()->position();
        Steps(500);  // 10 s
        Vec3 end = car->transform()->position();
        EXPECT_LT((end - start).Magnitude(), 0.01f) << c.name;
        EXPECT_LT(car->SpeedKmh(), 0.05f) << c.name;
    }
}

TEST_F(CarTest, BigJumpsEndOnTheWheels) {
    struct Case {
        const char* name;
        float rampAngle, rampRoll, approachKmh;
    } cases[] = {
        {"straight 20 degrees", 20, 0, 110},
        {"steep 30 degrees", 30, 0, 100},
        {"kicker rolled 10 degrees", 20, 10, 110},
    };
    for (const Case& c : cases) {
        engine_ = std::make_unique<Engine>();
        Ground();
        GameObject* ramp = Ramp({0, 0, 0}, 25, c.rampAngle);
        // Multiplying on the left rolls the ramp about the world's Z axis; its position is
        // unchanged, so it turns about its centre and one side of the foot rises while the other
        // sinks.
        ramp->transform()->SetRotation(Quat::Euler(0, 0, c.rampRoll) * ramp->transform()->rotation());
        PlayerCar* car = SpawnCar({0, 0.05f, -300});
        Pedals(car).throttle = 1;
        float maxAir = 0;
        for (int i = 0; i < 900; ++i) {
            // Full throttle up to the approach speed, then 0.3 above it, which keeps the speed at
            // the ramp near the case's figure.
            Pedals(car).throttle = car->SpeedKmh() > c.approachKmh ? 0.3f : 1.0f;
            Steps(1);
            // The peak is kept because the checks after the loop expect the car back on its
            // wheels.
            maxAir = std::max(maxAir, car->airTime());
        }
        EXPECT_GT(maxAir, 1.5f) << c.name;  // a real jump
        // An up.y of 0.95 allows a lean of about 18 degrees.
        EXPECT_GT(car->transform()->up().y, 0.95f) << c.name;
        EXPECT_TRUE(car->allWheelsGrounded()) << c.name;
        EXPECT_GT(car->SpeedKmh(), 60.0f) << c.name;  // still driving on
    }
}

TEST_F(CarTest, ThePlayersDriverReadsTheKeyboardAxesAndAnotherDriverTakesOverInOneCall) {
    InputSystem::Get();
    Ground();
    PlayerCar* car = SpawnCar();
    // SpawnCar put the scripted driver at the wheel, so the template's own PlayerDriver has to be
    // chosen again.
    car->SetDriver(car->GetComponent<PlayerDriver>());
    Input::Script().SetAxis("Vertical", 1.0f);
    Input::Script().SetAxis("Horizontal", -0.5f);
    Steps(50);
    EXPECT_FLOAT_EQ(car->controls().throttle, 1.0f);
    EXPECT_FLOAT_EQ(car->controls().steering, -0.5f);
    EXPECT_GT(car->SpeedKmh(), 10.0f);
    // A replay takes over: what it gives is what the car uses, whatever the keyboard still says.
    Pedals(car) = {.throttle = 0, .brake = 0.25f};
    // The axes still hold 1 and -0.5 here, so zero throttle and steering below prove that the old
    // driver is no longer read.
    car->SetDriver(car->GetComponent<ScriptedDriver>());
    Steps(5);
    EXPECT_EQ(car->controls(), (VehicleControls{.brake = 0.25f}));
    // Nobody driving: everything at rest.
    car->SetDriver(nullptr);
    Steps(1);
    EXPECT_EQ(car->controls(), VehicleControls{});
    // The scripted axes are not reached through engine_, so they are cleared by hand to keep them
    // from later tests.
    Input::Script().Reset();
}

TEST_F(CarTest, AShortDriveIsTheSameEveryTime) {
    auto drive = [this] {
        engine_ = std::make_unique<Engine>();
        Ground();
        Ramp({0, 0, 60}, 20, 15);
        PlayerCar* car = SpawnCar();
        std::vector<float> trace;
        for (int i = 0; i < 400; ++i) {
            Pedals(car).throttle = 1;
            // A gentle weave of at most 0.3, with a period of about 126 steps or 2.5 s, brings
            // steering into the comparison as well as the ramp.
            Pedals(car).steering = std::sin(static_cast<float>(i) * 0.05f) * 0.3f;
            Steps(1);
            Vec3 p = car->transform()->position();
            Quat r = car->transform()->rotation();
            trace.insert(trace.end(), {p.x, p.y, p.z, r.x, r.y, r.z, r.w});
        }
        return trace;
    };
    // Each trace holds 400 * 7 = 2800 floats and is returned by value, so the first outlives the
    // engine that the second drive replaces.
    std::vector<float> a = drive(), b = drive();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);  // bit for bit
}
