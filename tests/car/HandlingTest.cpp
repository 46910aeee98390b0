// The ramp car's aids beyond engine and brakes, each measured by what it does to the car: the handbrake,
// downforce, the steering lock that narrows with speed, control in the air, and the recovery of an
// upturned car.
#include <cmath>
#include <optional>

#include "CarFixture.h"

namespace {

// What the four tyres carry (N): the sum of their suspension forces.
float WheelLoad(PlayerCar* car) {
    float sum = 0;
    for (WheelCollider* w : car->wheels()) {
        WheelHit hit;
        if (w->GetGroundHit(hit)) sum += hit.force;
    }
    return sum;
}

// Angular speed about the axes other than world up (rad/s): the tumble, without the spin about up.
float Tumble(const Vec3& w) { return (w - Vec3::up() * Vec3::Dot(w, Vec3::up())).Magnitude(); }

bool UpsideDown(PlayerCar* car) { return car->transform()->up().y < 0.3f; }

}  // namespace

TEST_F(CarTest, TheHandbrakeLocksTheRearWheelsAndStopsTheCarSoonerThanCoasting) {
    struct Case {
        const char* name;
        float handbrake;
        float distance = 0;  // covered in 3 s from 60 km/h, off the gas
    } cases[] = {{"coasting", 0}, {"handbrake pulled", 1}};
    for (Case& c : cases) {
        engine_ = std::make_unique<Engine>();
        Ground();
        PlayerCar* car = SpawnCar({0, 0.05f, -900});
        Pedals(car).throttle = 1;
        while (car->SpeedKmh() < 60) Steps(1);
        Pedals(car).throttle = 0;
        Pedals(car).handbrake = c.handbrake;
        Vec3 start = car->transform()->position();
        Steps(25);
        if (c.handbrake > 0) {
            EXPECT_EQ(car->rearLeftWheel->rpm(), 0.0f) << c.name;
            EXPECT_EQ(car->rearRightWheel->rpm(), 0.0f) << c.name;
        } else {
            EXPECT_GT(car->rearLeftWheel->rpm(), 100.0f) << c.name;
        }
        EXPECT_GT(car->frontLeftWheel->rpm(), 100.0f) << c.name;  // the front wheels roll on either way
        Steps(125);
        c.distance = (car->transform()->position() - start).Magnitude();
        EXPECT_NEAR(car->transform()->position().x, 0.0f, 0.5f) << c.name;  // locked rears, still straight
    }
    // Coasting from 60 km/h covers about 50 m in 3 s; the locked rear axle alone brings that near 34 m.
    EXPECT_LT(cases[1].distance, 0.8f * cases[0].distance);
    EXPECT_GT(cases[0].distance, 45.0f);
    RecordProperty("coasting_m", std::to_string(cases[0].distance));
    RecordProperty("handbrake_m", std::to_string(cases[1].distance));
}

TEST_F(CarTest, DownforceLoadsTheTyresAtSpeedAndOnlyOnTheGround) {
    struct Case {
        const char* name;
        std::optional<float> downforce;  // N per (m/s)²; the template's when empty
    } cases[] = {{"none", 0.0f}, {"the template's", std::nullopt}, {"strong", 4.0f}};
    for (const Case& c : cases) {
        engine_ = std::make_unique<Engine>();
        Ground();
        PlayerCar* car = SpawnCar({0, 0.05f, -950});
        if (c.downforce) {
            car->downforce = *c.downforce;
        } else {
            ASSERT_GT(car->downforce, 0.0f) << "the template has downforce";
        }
        Steps(50);
        const float atRest = WheelLoad(car);
        EXPECT_NEAR(atRest, 1200 * 9.81f, 150.0f) << c.name;
        Pedals(car).throttle = 1;
        while (car->SpeedKmh() < 150) Steps(1);
        Pedals(car).throttle = 0.6f;
        float load = 0, v2 = 0;
        for (int i = 0; i < 25; ++i) {
            Steps(1);
            load += WheelLoad(car) / 25;
            v2 += car->rigid()->velocity().SqrMagnitude() / 25;
        }
        // At 150 km/h the template's 0.8 N/(m/s)² adds about 1.4 kN to the 11.8 kN the tyres carry at rest.
        EXPECT_NEAR(load - atRest, car->downforce * v2, 100.0f + 0.05f * car->downforce * v2) << c.name;

        // Off the ground, the same speed leaves the car falling at g.
        car->rigid()->SetPosition({0, 60, 0});
        car->rigid()->SetVelocity({0, 0, 42});
        Steps(5);
        ASSERT_FALSE(car->isGrounded()) << c.name;
        float vy = car->rigid()->velocity().y;
        Steps(25);
        EXPECT_NEAR((car->rigid()->velocity().y - vy) / 0.5f, -9.81f, 0.05f) << c.name;
    }
}

TEST_F(CarTest, TheSteeringLockNarrowsFromFullLockAtAStandstillToTheHighSpeedLock) {
    const float speeds[] = {0, 60, 120, 170};  // km/h
    float previous = 1e9f;
    for (float kmh : speeds) {
        engine_ = std::make_unique<Engine>();
        Ground();
        PlayerCar* car = SpawnCar({0, 0.05f, -950});
        Steps(25);
        Pedals(car).throttle = 1;
        while (car->SpeedKmh() < kmh) Steps(1);
        Pedals(car).throttle = 0.3f;
        Pedals(car).steering = 1;
        Steps(15);  // the wheels reach the lock in a quarter of a second
        float lock = car->frontLeftWheel->steerAngle;
        EXPECT_FLOAT_EQ(car->frontRightWheel->steerAngle, lock) << kmh;
        if (kmh == 0) {
            EXPECT_NEAR(lock, car->maxSteerAngle, 0.5f);
        } else {
            EXPECT_LT(lock, previous - 3.0f) << kmh << " km/h";
        }
        EXPECT_GE(lock, car->highSpeedSteerAngle - 0.01f) << kmh << " km/h";
        if (kmh == 170) {
            EXPECT_NEAR(lock, car->highSpeedSteerAngle, 2.0f);
        }
        previous = lock;
        RecordProperty("lock_at_" + std::to_string(static_cast<int>(kmh)), std::to_string(lock));
    }
}

TEST_F(CarTest, InTheAirTheCarTurnsUprightAndDampsItsTumbleButKeepsItsSpin) {
    struct Case {
        const char* name;
        Quat pose;
        Vec3 spin;      // rad/s, world
        bool keepsYaw;  // a spin about world up is the player's trick and is left alone
    } cases[] = {
        {"rolled 60 degrees", Quat::Euler(0, 0, 60), {}, false},
        {"nose up 70 degrees", Quat::Euler(-70, 0, 0), {}, false},
        {"rolling over at 4 rad/s", Quat::identity(), {0, 0, 4}, false},
        {"pitching and rolling", Quat::Euler(30, 0, 0), {3, 0, -2}, false},
        {"spinning flat at 3 rad/s", Quat::identity(), {0, 3, 0}, true},
    };
    for (const Case& c : cases) {
        engine_ = std::make_unique<Engine>();
        PlayerCar* car = SpawnCar({0, 300, 0}, c.pose);
        car->rigid()->useGravity = false;  // the car stays in the air as long as the test needs
        Steps(1);
        car->rigid()->SetAngularVelocity(c.spin);
        Steps(150);  // 3 s
        ASSERT_FALSE(car->isGrounded()) << c.name;
        Vec3 w = car->rigid()->angularVelocity();
        EXPECT_GT(car->transform()->up().y, 0.95f) << c.name;
        EXPECT_LT(Tumble(w), 0.5f) << c.name;
        if (c.keepsYaw) {
            EXPECT_GT(w.y, 2.0f) << c.name;  // only the body's angular drag slows it
        }
    }
}

TEST_F(CarTest, AnUpturnedCarIsSetBackOnItsWheelsTwoSecondsAfterItStops) {
    struct Case {
        const char* name;
        Quat pose;
        Vec3 velocity;
        bool autoRecover;
    } cases[] = {
        {"dropped on its roof", Quat::Euler(0, 0, 180), {}, true},
        {"sliding on its roof", Quat::Euler(0, 30, 180), {0, 0, 8}, true},
        {"on its roof, recovery off", Quat::Euler(0, 0, 180), {}, false},
    };
    for (const Case& c : cases) {
        engine_ = std::make_unique<Engine>();
        Ground();
        PlayerCar* car = SpawnCar({0, 1.5f, 0}, c.pose);
        car->autoRecover = c.autoRecover;
        car->rigid()->SetVelocity(c.velocity);
        int settled = -1;  // step after which the car has lain upside down and (nearly) still ever since
        int righted = -1;  // step in which it was set upright
        for (int i = 1; i <= 300; ++i) {
            bool wasDown = UpsideDown(car);
            Steps(1);
            if (wasDown && !UpsideDown(car)) {
                righted = i;
                break;
            }
            bool stuck = UpsideDown(car) && car->SpeedKmh() < 5.0f;
            if (!stuck) settled = -1;
            else if (settled < 0) settled = i;
        }
        if (!c.autoRecover) {
            EXPECT_EQ(righted, -1) << c.name;
            EXPECT_TRUE(UpsideDown(car)) << c.name;
            continue;
        }
        ASSERT_GT(righted, 0) << c.name << ": still upside down after 6 s";
        ASSERT_GT(settled, 0) << c.name;
        float waited = Seconds(righted - settled);
        if (c.velocity.SqrMagnitude() > 0) {
            EXPECT_GT(Seconds(settled), 1.0f) << c.name << ": the clock waits until the slide is over";
        }
        EXPECT_GE(waited, 1.95f) << c.name;
        EXPECT_LE(waited, 2.1f) << c.name;
        Steps(100);  // it drops the 1.5 m it was lifted by and lands on its wheels
        EXPECT_TRUE(car->allWheelsGrounded()) << c.name;
        EXPECT_GT(car->transform()->up().y, 0.99f) << c.name;
        EXPECT_LT(car->SpeedKmh(), 1.0f) << c.name;
    }
}
