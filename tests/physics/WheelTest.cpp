// The wheel model: standing still (flat and on a slope), accelerating, braking, loads and the ground.
#include <cmath>
#include <cstring>
#include <functional>

#include "PhysicsFixture.h"

namespace {
float Horizontal(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
}  // namespace

TEST_F(PhysicsTest, ACarAtRestOnFlatGroundNeitherCreepsNorJitters) {
    Ground();
    TestCar car = TestCar::Build({0, 0.6f, 0});
    Steps(100);  // settle
    Vec3 start = car.position();
    float load = 0;
    for (auto* w : car.wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit)) << w->gameObject()->name;
        load += hit.force;
        EXPECT_GT(w->suspensionTravel(), 0.0f);
        EXPECT_LT(w->suspensionTravel(), 1.0f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    }
    EXPECT_NEAR(load, 1200 * 9.81f, 1200 * 9.81f * 0.02f);  // the wheels carry the car
    float maxSpeed = 0;
    for (int i = 0; i < 500; ++i) {  // 10 s
        Steps(1);
        maxSpeed = std::max(maxSpeed, car.speed());
    }
    EXPECT_LT(Horizontal(car.position(), start), 0.01f);
    EXPECT_NEAR(car.position().y, start.y, 0.005f);
    EXPECT_LT(maxSpeed, 0.01f);
}

TEST_F(PhysicsTest, ABrakedCarParkedOnASlopeStaysPut) {
    struct Case {
        const char* name;
        float yaw;  // car heading relative to straight uphill
    } cases[] = {{"facing uphill", 0}, {"facing downhill", 180}, {"across the slope", 90}, {"diagonal", 45}};
    for (const Case& c : cases) {
        engine_ = std::make_unique<Engine>();
        const float slope = 15.0f;
        Quat tilt = Quat::Euler(-slope, 0, 0);  // the ground rises along +Z
        GameObject* hill = Box("Hill", {0, 0, 0}, {60, 1, 60});
        hill->transform()->SetRotation(tilt);
        Quat carRot = tilt * Quat::Euler(0, c.yaw, 0);
        TestCar car = TestCar::Build(tilt * Vec3{0, 0.95f, 0}, carRot);
        car.Brake(3000);
        Steps(150);  // settle
        Vec3 start = car.position();
        for (int i = 0; i < 500; ++i) Steps(1);  // 10 s
        EXPECT_LT(Horizontal(car.position(), start), 0.01f) << c.name;
        EXPECT_LT(std::fabs(car.position().y - start.y), 0.01f) << c.name;
        EXPECT_LT(car.speed(), 0.01f) << c.name;
    }
}

TEST_F(PhysicsTest, AnUnbrakedCarRollsDownTheSlope) {
    Quat tilt = Quat::Euler(-15.0f, 0, 0);
    GameObject* hill = Box("Hill", {0, 0, 0}, {60, 1, 200});
    hill->transform()->SetRotation(tilt);
    TestCar car = TestCar::Build(tilt * Vec3{0, 0.95f, 0}, tilt);
    Steps(150);
    EXPECT_LT(car.rb->velocity().z, -1.0f);  // rolling backwards, downhill
    EXPECT_LT(car.wheels[0]->rpm(), 0.0f);
}

TEST_F(PhysicsTest, DrivingTorqueAcceleratesAndBrakesStopTheCar) {
    Ground();
    TestCar car = TestCar::Build({0, 0.6f, 0});
    Steps(50);
    car.Drive(900);  // 1800 N·m at the rear axle: 5.1 kN at the road, within the tyres' grip
    Steps(5);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[2]->GetGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0.0f);          // driving slip is positive
    EXPECT_GT(car.wheels[2]->rpm(), 0.0f);
    Steps(245);                                 // 5 s of throttle
    float v = car.rb->velocity().z;
    EXPECT_GT(v, 18.0f);                        // 4.3 m/s² at most
    EXPECT_LT(v, 21.5f);
    EXPECT_LT(std::fabs(car.rb->velocity().x), 0.2f);  // straight
    // The slip reported is the driving slip ratio: (wheel surface speed - road speed) / road speed.
    ASSERT_TRUE(car.wheels[2]->GetGroundHit(hit));
    float surface = car.wheels[2]->rpm() / 60.0f * 2 * kPi * 0.35f;
    EXPECT_NEAR((surface - v) / v, hit.forwardSlip, 0.02f);
    EXPECT_GT(hit.forwardSlip, 0.0f);
    EXPECT_LT(hit.forwardSlip, 0.4f);

    car.Drive(0);
    car.Brake(2500);
    float startZ = car.position().z;
    int steps = 0;
    while (car.speed() > 0.05f && steps < 500) {
        Steps(1);
        ++steps;
    }
    float distance = car.position().z - startZ;
    EXPECT_LT(steps, 300);  // under 6 s from about 90 km/h
    EXPECT_GT(distance, v * v / (2 * 9.81f * 1.2f));  // not better than the friction allows
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    Steps(100);
    EXPECT_LT(car.speed(), 0.02f);  // and stays stopped
    EXPECT_EQ(car.wheels[0]->rpm(), 0.0f);
}

TEST_F(PhysicsTest, TooMuchTorqueSpinsTheWheelsAndGripsLess) {
    // Past the extremum the tyre slides and grips with the asymptote value only.
    float speeds[2];
    const float torques[2] = {900, 3000};
    for (int i = 0; i < 2; ++i) {
        engine_ = std::make_unique<Engine>();
        Ground();
        TestCar car = TestCar::Build({0, 0.6f, 0});
        Steps(50);
        car.Drive(torques[i]);
        Steps(100);
        speeds[i] = car.rb->velocity().z;
        WheelHit hit;
        ASSERT_TRUE(car.wheels[3]->GetGroundHit(hit));
        if (i == 1) EXPECT_GT(hit.forwardSlip, car.wheels[3]->forwardFriction.asymptoteSlip);
        else EXPECT_LT(hit.forwardSlip, car.wheels[3]->forwardFriction.extremumSlip);
    }
    EXPECT_LT(speeds[1], speeds[0]);
}

TEST_F(PhysicsTest, SlipCurvesRiseToTheExtremumAndSettleOnTheAsymptote) {
    WheelFrictionCurve c;  // 0.4 -> 1.0, 0.8 -> 0.5
    struct Case {
        float slip, value;
    } cases[] = {{0, 0}, {0.4f, 1.0f}, {-0.4f, 1.0f}, {0.8f, 0.5f}, {3.0f, 0.5f}, {0.6f, 0.75f}};
    for (const Case& k : cases) EXPECT_NEAR(c.Evaluate(k.slip), k.value, 1e-4f) << k.slip;
    EXPECT_GT(c.Evaluate(0.2f), 0.5f);   // rises faster than a straight line
    EXPECT_LT(c.Evaluate(0.2f), 1.0f);
}

TEST_F(PhysicsTest, TheWheelPushesADynamicGroundBodyDown) {
    // A free-floating plank (no gravity of its own) with a car dropped onto it.
    GameObject* plank = Box("Plank", {0, 0, 0}, {6, 0.2f, 8}, 500);
    plank->GetComponent<Rigidbody>()->useGravity = false;
    TestCar::Build({0, 0.55f, 0});  // the car rests on the plank
    Steps(10);
    EXPECT_LT(plank->GetComponent<Rigidbody>()->velocity().y, -0.5f);
}

TEST_F(PhysicsTest, AWheelInTheAirHangsAtFullTravel) {
    TestCar car = TestCar::Build({0, 10, 0});
    car.rb->useGravity = false;
    Steps(3);
    for (auto* w : car.wheels) {
        EXPECT_FALSE(w->isGrounded());
        EXPECT_EQ(w->suspensionTravel(), 1.0f);
        Vec3 p;
        Quat r;
        w->GetWorldPose(p, r);
        EXPECT_NEAR(p.y, 10.0f - 0.2f, 1e-3f);
    }
    car.wheels[0]->motorTorque = 100;
    Steps(10);
    EXPECT_GT(car.wheels[0]->rpm(), 0.0f);
}

// Wheels read the ground from the static geometry around them and the bodies near them, not from the
// whole broadphase: a kerb moved under the car, small tiles next to a huge slab, a car parked on another
// car and a static collider switched off must all be seen at once.
TEST_F(PhysicsTest, WheelCastsSeeEveryStaticAndBodyChangeAtOnce) {
    Ground();
    // Small tiles bucketed in squares, one at each corner of the grid's squares.
    for (int i = 0; i < 6; ++i) Box("Tile", {20.0f + 16.0f * static_cast<float>(i), 0.05f, 40}, {1, 0.1f, 1});
    TestCar car = TestCar::Build({0, 0.55f, 0});
    car.Brake(5000);
    Steps(20);
    auto groundName = [&](int w) {
        WheelHit hit;
        return car.wheels[w]->GetGroundHit(hit) && hit.collider ? hit.collider->gameObject()->name : std::string("-");
    };
    EXPECT_EQ(groundName(0), "Ground");

    // A kerb moved in under the front left wheel by code.
    GameObject* kerb = Box("Kerb", {30, 0.05f, 30}, {0.6f, 0.1f, 0.6f});
    Steps(1);
    kerb->transform()->SetPosition({-0.8f, 0.05f, 1.35f});
    Steps(1);
    EXPECT_EQ(groundName(0), "Kerb");
    EXPECT_EQ(groundName(1), "Ground");
    kerb->SetActive(false);
    Steps(1);
    EXPECT_EQ(groundName(0), "Ground") << "a collider switched off is no longer under the wheel";

    // A second car parked across the roof of the first: its wheels stand on the first car's body.
    TestCar top = TestCar::Build({0, 1.3f, 0});
    top.Brake(5000);
    Steps(1);
    WheelHit hit;
    ASSERT_TRUE(top.wheels[0]->GetGroundHit(hit));
    EXPECT_EQ(hit.collider->gameObject(), car.root);

    // Driven onto a tile far from where the grid was first built.
    car.root->transform()->SetPosition({20.0f + 16.0f * 5 + 0.8f, 0.65f, 40 - 1.35f});
    top.root->SetActive(false);
    Steps(1);
    EXPECT_EQ(groundName(0), "Tile");
}

// The mount a wheel casts from is kept from the pose update after the last step; whatever moves the car,
// the wheel or its mount point between two steps must move the next cast with it.
TEST_F(PhysicsTest, AWheelCastsFromWhereItIsAfterAnyMoveBetweenSteps) {
    struct Case {
        const char* name;
        std::function<void(TestCar&)> move;
        Vec3 contact;  // where the front left tyre must touch in the next step
    } cases[] = {
        {"car teleported onto the deck", [](TestCar& c) { c.root->transform()->SetPosition({30, 1.55f, 0}); },
         {29.2f, 1, 1.35f}},
        {"car turned", [](TestCar& c) { c.root->transform()->SetRotation(Quat::Euler(0, 90, 0)); },
         {1.35f, 0, 0.8f}},
        {"mount point moved", [](TestCar& c) { c.wheels[0]->center = {0, 0, 0.5f}; }, {-0.8f, 0, 1.85f}},
        {"wheel object moved", [](TestCar& c) { c.wheels[0]->transform()->SetLocalPosition({-0.8f, 0, 2}); },
         {-0.8f, 0, 2}},
    };
    for (const Case& c : cases) {
        engine_ = std::make_unique<Engine>();
        Ground();
        Box("Deck", {30, 0.5f, 0}, {6, 1, 8});
        TestCar car = TestCar::Build({0, 0.55f, 0});
        car.Brake(5000);
        Steps(30);
        c.move(car);
        Steps(1);
        WheelHit hit;
        ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit)) << c.name;
        EXPECT_NEAR(hit.point.x, c.contact.x, 0.02f) << c.name;
        EXPECT_NEAR(hit.point.y, c.contact.y, 0.02f) << c.name;
        EXPECT_NEAR(hit.point.z, c.contact.z, 0.02f) << c.name;
    }
}

TEST_F(PhysicsTest, ALockedOrSpinningWheelLosesSideGrip) {
    // Flat-topped curves, so that a sliding tyre keeps its peak grip along each axis by itself: any side
    // grip it loses comes from sharing the friction between the two directions.
    struct Case {
        const char* name;
        float brake, motor;  // N·m per wheel while sliding sideways
        float lateralLoss = 0;  // m/s of sideways speed lost in 0.1 s
    } cases[] = {{"rolling freely", 0, 0}, {"locked by the brake", 1e5f, 0}, {"spinning under power", 0, 4000}};
    for (Case& c : cases) {
        engine_ = std::make_unique<Engine>();
        Ground();
        TestCar car = TestCar::Build({0, 0.6f, 0});
        for (auto* w : car.wheels) {
            w->forwardFriction = {0.3f, 1.0f, 0.6f, 1.0f, 1.0f};
            w->sidewaysFriction = {0.15f, 1.0f, 0.5f, 1.0f, 1.0f};
        }
        Steps(50);
        car.rb->SetVelocity({0, 0, 15});
        Steps(25);  // the wheels spin up to the road
        ASSERT_NEAR(car.wheels[0]->rpm() / 60 * 2 * kPi * 0.35f, car.rb->velocity().z, 0.2f);
        car.rb->SetVelocity(car.rb->velocity() + Vec3{4, 0, 0});  // slip angle about 15 degrees
        for (auto* w : car.wheels) {
            w->brakeTorque = c.brake;
            w->motorTorque = c.motor;
        }
        float vx = car.rb->velocity().x;
        Steps(5);
        c.lateralLoss = vx - car.rb->velocity().x;
        WheelHit hit;
        ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
        EXPECT_GT(hit.sidewaysSlip, 0.15f) << c.name;  // past the side curve's peak: the tyre slides
        if (c.brake > 0) {
            EXPECT_FLOAT_EQ(hit.forwardSlip, -1.0f) << c.name;
        }
        if (c.motor > 0) {
            EXPECT_GT(hit.forwardSlip, 1.0f) << c.name;
        }
    }
    // Rolling freely the tyres take about 0.9 g sideways; locked or spinning, each has its full grip along
    // the road in use and keeps about 70 % of it across.
    EXPECT_GT(cases[0].lateralLoss, 0.8f);
    EXPECT_LT(cases[1].lateralLoss, 0.85f * cases[0].lateralLoss);
    EXPECT_LT(cases[2].lateralLoss, 0.85f * cases[0].lateralLoss);
    EXPECT_GT(cases[1].lateralLoss, 0.5f * cases[0].lateralLoss);  // less grip, not none
    EXPECT_GT(cases[2].lateralLoss, 0.5f * cases[0].lateralLoss);
}

// The pose is put together on the first read after a step, from what that step kept: whether it is read
// after every step, only at the end, or after the car was moved or the wheel switched off since, it is the
// pose of the last step, to the bit.
TEST_F(PhysicsTest, AWheelPoseReadsAsTheLastStepLeftItHoweverOftenItIsRead) {
    struct Pose {
        Vec3 p;
        Quat r;
    };
    enum class After { Nothing, CarMoved, WheelOff };
    auto run = [&](bool readEveryStep, After after) {
        engine_ = std::make_unique<Engine>();
        Ground();
        TestCar car = TestCar::Build({0, 0.6f, 0});
        car.Drive(400);
        car.wheels[0]->steerAngle = car.wheels[1]->steerAngle = 12.5f;
        std::vector<Pose> poses(4);
        for (int i = 0; i < 60; ++i) {
            if (i == 30) car.wheels[0]->steerAngle = car.wheels[1]->steerAngle = -7.0f;
            Steps(1);
            if (readEveryStep)
                for (int w = 0; w < 4; ++w) car.wheels[w]->GetWorldPose(poses[w].p, poses[w].r);
        }
        for (int w = 0; w < 4; ++w) EXPECT_GT(std::fabs(car.wheels[w]->rpm()), 1.0f) << w;  // they spin
        if (after == After::CarMoved) car.root->transform()->SetPosition({50, 3, -20});
        if (after == After::WheelOff)
            for (auto* w : car.wheels) w->SetEnabled(false);
        for (int w = 0; w < 4; ++w) car.wheels[w]->GetWorldPose(poses[w].p, poses[w].r);
        return poses;
    };
    auto same = [](const Pose& a, const Pose& b) {
        return std::memcmp(&a.p, &b.p, sizeof a.p) == 0 && std::memcmp(&a.r, &b.r, sizeof a.r) == 0;
    };
    const std::vector<Pose> everyStep = run(true, After::Nothing);
    // The front wheels are steered the other way than they started: the pose carries the last step's angle.
    EXPECT_GT(Quat::Angle(everyStep[0].r, everyStep[2].r), 5.0f);
    struct Case {
        const char* name;
        bool readEveryStep;
        After after;
    } cases[] = {{"read once at the end", false, After::Nothing},
                 {"read after the car was moved", false, After::CarMoved},
                 {"read after every step, then the car moved", true, After::CarMoved},
                 {"read after the wheels were switched off", false, After::WheelOff}};
    for (const Case& c : cases) {
        const std::vector<Pose> got = run(c.readEveryStep, c.after);
        for (int w = 0; w < 4; ++w) EXPECT_TRUE(same(got[w], everyStep[w])) << c.name << ", wheel " << w;
    }
}

// The spin in a pose is the one the step has just turned the wheel through: a driven wheel in the air,
// read after a few steps, is turned by the sum of each step's spin rate times the step.
TEST_F(PhysicsTest, AWheelPoseCarriesTheSpinOfItsLastStep) {
    TestCar car = TestCar::Build({0, 10, 0});
    car.rb->useGravity = false;
    car.wheels[2]->motorTorque = 100;
    float turned = 0;  // degrees
    for (int i = 0; i < 3; ++i) {
        Steps(1);
        turned += car.wheels[2]->rpm() * 6.0f * 0.02f;  // rpm -> degrees per second, times the step
    }
    ASSERT_GT(turned, 3.0f);
    Vec3 p;
    Quat r;
    car.wheels[2]->GetWorldPose(p, r);
    EXPECT_NEAR(Quat::Angle(car.root->transform()->rotation(), r), turned, 0.3f);
    car.wheels[3]->GetWorldPose(p, r);  // the undriven wheel has not turned
    EXPECT_NEAR(Quat::Angle(car.root->transform()->rotation(), r), 0.0f, 0.3f);
    // Switched off and on again after a step, a wheel stands at its rest pose until the next step.
    Steps(1);
    car.wheels[2]->SetEnabled(false);
    car.wheels[2]->SetEnabled(true);
    car.wheels[2]->GetWorldPose(p, r);
    EXPECT_EQ(Quat::Angle(car.root->transform()->rotation(), r), 0.0f);
}
