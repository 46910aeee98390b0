// The one vehicle model: what every vehicle answers through Vehicle (its kind, the controllability flag
// behind either data key, the speed readings in each unit, its defaults) and what the framework's car and
// motorbike share (gearbox, engine sound, nitro tank, slipstream, limiter, reverse, steering help), run
// on the shipped templates.
#include <array>
#include <cmath>
#include <optional>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/audio/AudioSource.h"
#include "platform/core/Workers.h"
#include "platform/data/Registry.h"
#include "race/RaceManager.h"
#include "race/RacerVehicle.h"
#include "tests/vehicles/VehicleFixture.h"
#include "vehicles/PlayerCar.h"
#include "vehicles/VehicleRules.h"

namespace {

using Kind = Vehicle::Kind;

TEST_F(VehicleTest, EveryShippedVehicleSaysWhatKindItIs) {
    Ground();
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"Apex", Kind::Car},       {"Brute", Kind::Car},          {"Viper", Kind::Motorbike},
                 {"Scrambler", Kind::Motorbike}, {"Rampster", Kind::PackageCar}};
    float x = -40;
    for (const auto& c : cases) {
        GameObject* go = Spawn(c.name, {x += 20, 0.05f, 0}, Quat::identity(), 1);
        ASSERT_NE(go, nullptr) << c.name;
        Vehicle* v = go->GetComponent<Vehicle>();
        EXPECT_EQ(v->kind(), c.kind) << c.name;
        EXPECT_EQ(v->isMotorbike(), c.kind == Kind::Motorbike) << c.name;
    }
}

// Each kind stores the one flag under its own key; loading either key sets the same member.
TEST_F(VehicleTest, TheControllabilityFlagLoadsFromEachKindsOwnKey) {
    const struct {
        const char* type;
        const char* key;
        const char* notKey;
    } cases[] = {{"Car_Controller", "controllable", "canControl"},
                 {"Motorbike_Controller", "controllable", "canControl"},
                 {"PlayerCar", "canControl", "controllable"}};
    for (const auto& c : cases) {
        const ComponentType* t = Registry::Find(c.type);
        ASSERT_NE(t, nullptr) << c.type;
        const std::vector<std::string> names = t->fieldNames();
        EXPECT_NE(std::find(names.begin(), names.end(), c.key), names.end()) << c.type;
        EXPECT_EQ(std::find(names.begin(), names.end(), c.notKey), names.end()) << c.type;

        GameObject* go = GameObject::Create(c.type);
        go->AddComponent<Rigidbody>();
        Component* comp = go->AddComponent(*t);
        auto* v = dynamic_cast<Vehicle*>(comp);
        ASSERT_NE(v, nullptr) << c.type;
        EXPECT_FALSE(v->controllable) << c.type;
        LoadContext ctx("test");
        t->load(*comp, nlohmann::json{{c.key, true}}, ctx);
        EXPECT_TRUE(v->controllable) << c.type;
    }
}

// The display-unit speed is a whole number in the vehicle's unit; the race reads it in mph and the AI
// reads the top speed in km/h, whichever unit the vehicle shows.
TEST_F(VehicleTest, SpeedReadingsAgreeInEveryUnit) {
    Ground();
    for (Vehicle::SpeedUnit unit : {Vehicle::SpeedUnit::KPH, Vehicle::SpeedUnit::MPH}) {
        const bool kph = unit == Vehicle::SpeedUnit::KPH;
        for (const char* name : {"Apex", "Viper"}) {
            SCOPED_TRACE(std::string(name) + (kph ? " KPH" : " MPH"));
            GameObject* go = Spawn(name, {kph ? -30.0f : 30.0f, 0.05f, -900});
            Vehicle* v = go->GetComponent<Vehicle>();
            v->_speedUnit = unit;
            Pedals().throttle = 1;
            Frames(120);
            Pedals().throttle = 0;
            Frames(1);
            const float ms = v->rigid()->velocity().Magnitude();
            ASSERT_GT(ms, 5.0f);
            EXPECT_EQ(v->currentSpeed, std::nearbyint(ms * (kph ? 3.6f : 2.237f)));
            EXPECT_EQ(v->SpeedMph(), kph ? v->currentSpeed / 1.609344f : v->currentSpeed);
            EXPECT_EQ(v->TopSpeedKmh(), kph ? v->topSpeed : v->topSpeed * 1.609344f);
            EXPECT_FLOAT_EQ(v->SpeedKmh(), ms * 3.6f);
            EXPECT_GT(v->ForwardSpeedKmh(), 0.0f);
            go->SetActive(false);
        }
    }
}

TEST_F(VehicleTest, TheRampCarReadsKilometresPerHourUnrounded) {
    Ground();
    GameObject* go = Spawn("Rampster", {0, 0.05f, -900});
    Vehicle* v = go->GetComponent<Vehicle>();
    Pedals().throttle = 1;
    Frames(90);
    ASSERT_GT(v->SpeedKmh(), 20.0f);
    EXPECT_EQ(v->SpeedMph(), v->SpeedKmh() / 1.609344f);
    EXPECT_EQ(v->TopSpeedKmh(), v->topSpeed);
    EXPECT_NE(v->SpeedKmh(), std::nearbyint(v->SpeedKmh()));  // not the framework's whole numbers
}

// The gear shown follows the table band the speed is in: the car counts its front-left wheel, the bike
// its rear wheel, both forwards.
TEST_F(VehicleTest, TheGearboxFollowsTheSpeedUpAndDown) {
    Ground();
    for (const char* name : {"Apex", "Viper"}) {
        SCOPED_TRACE(name);
        GameObject* go = Spawn(name, {0, 0.05f, -900});
        Vehicle* v = go->GetComponent<Vehicle>();
        ASSERT_EQ(v->gears.gearSpeeds.size(), static_cast<size_t>(v->gears.numberOfGears));
        auto band = [&] {
            int g = 1;
            while (g < v->gears.numberOfGears && v->currentSpeed >= v->gears.gearSpeeds[static_cast<size_t>(g)]) ++g;
            return g;
        };
        Pedals().throttle = 1;
        int highest = 1;
        for (int f = 0; f < 600; ++f) {
            Frames(1);
            highest = std::max(highest, v->gears.currentGear);
        }
        EXPECT_GE(highest, 3);
        EXPECT_EQ(v->gears.currentGear, band());
        Pedals().throttle = 0;
        Pedals().brake = 1;
        Frames(240);
        EXPECT_EQ(v->gears.currentGear, band());
        EXPECT_LT(v->gears.currentGear, highest);
        go->SetActive(false);
    }
}

// Nitro under throttle burns the tank at its rate, raises the top speed and pushes; without throttle it
// does not burn, and letting go of it restores the top speed.
TEST_F(VehicleTest, NitroBurnsOnlyUnderThrottleAndPushes) {
    Ground();
    GameObject* withNitro = Spawn("Apex", {-20, 0.05f, -900});
    ScriptedDriver* nitroDriver = driver_;
    GameObject* without = Spawn("Apex", {20, 0.05f, -900});
    Vehicle* a = withNitro->GetComponent<Vehicle>();
    Vehicle* b = without->GetComponent<Vehicle>();
    ASSERT_TRUE(a->enableNitro);

    nitroDriver->controls.nitro = true;  // but no throttle yet
    Steps(10);
    EXPECT_FALSE(a->nitroBurning());
    EXPECT_EQ(a->nitro.nitroCapacity, 1.0f);
    EXPECT_EQ(a->topSpeed, a->topspeedCache);

    nitroDriver->controls.throttle = 1;
    Pedals().throttle = 1;
    Steps(50);  // one second
    EXPECT_TRUE(a->nitroBurning());
    EXPECT_EQ(a->topSpeed, a->nitro.nitroTopSpeed);
    EXPECT_EQ(a->nitro.nitroTopSpeed, a->topspeedCache + a->nitro.nitroAddedSpeed);
    EXPECT_NEAR(a->nitro.nitroCapacity, 1.0f - a->nitro.nitroDepletionRate * 1.0f, 0.02f);
    EXPECT_FALSE(b->nitroBurning());
    EXPECT_EQ(b->nitro.nitroCapacity, 1.0f);
    EXPECT_GT(a->SpeedKmh(), b->SpeedKmh() + 5.0f);

    nitroDriver->controls.nitro = false;
    Steps(1);
    EXPECT_FALSE(a->nitroBurning());
    EXPECT_EQ(a->topSpeed, a->topspeedCache);
    const float left = a->nitro.nitroCapacity;
    Steps(50);
    EXPECT_NEAR(a->nitro.nitroCapacity, left + a->nitro.nitroRegenerationRate * 1.0f, 0.02f);
}

// Nitro held to the end of the tank: it runs dry (never below empty), stops burning though still asked
// for, the top speed drops back, and the car slows to its ordinary top speed again.
TEST_F(VehicleTest, NitroRunsDryAndTheSpeedReturnsToNormal) {
    Ground();
    GameObject* go = Spawn("Apex", {0, 0.05f, -900});
    Vehicle* v = go->GetComponent<Vehicle>();
    ASSERT_TRUE(v->enableNitro);
    driver_->controls.throttle = 1;
    Pedals().throttle = 1;
    // Up to the ordinary top speed first (speeds here in the vehicle's own unit).
    const float top = v->topspeedCache;
    for (int s = 0; s < 50 * 60 && v->currentSpeed < top - 1; ++s) Steps(1);
    ASSERT_GE(v->currentSpeed, top - 1) << "never reached its top speed";
    driver_->controls.nitro = true;
    float fastest = 0;
    int burned = 0;
    for (int s = 0; s < 50 * 30 && (burned == 0 || v->nitroBurning()); ++s) {
        Steps(1);
        if (v->nitroBurning()) ++burned;
        fastest = std::max(fastest, v->currentSpeed);
        ASSERT_GE(v->nitro.nitroCapacity, 0.0f);
        ASSERT_LE(v->currentSpeed, v->nitro.nitroTopSpeed + 1) << "even nitro has its top speed";
    }
    ASSERT_FALSE(v->nitroBurning()) << "the tank never ran dry";
    EXPECT_NEAR(burned / 50.0f, 1.0f / v->nitro.nitroDepletionRate, 0.1f) << "a full tank lasts 1 / rate seconds";
    EXPECT_EQ(v->nitro.nitroCapacity, 0.0f);
    EXPECT_EQ(v->topSpeed, top);
    EXPECT_GT(fastest, top + 5.0f) << "the burst went past the ordinary top speed";
    Steps(5);
    EXPECT_LE(v->currentSpeed, top + 1) << "back to the ordinary top speed at once";
    Steps(50 * 5);
    EXPECT_FALSE(v->nitroBurning()) << "still asked for, an empty tank does not burn";
    EXPECT_LT(v->nitro.nitroCapacity, 0.05f) << "asking for nitro keeps the tank from refilling";
    EXPECT_NEAR(v->currentSpeed, top, 2.0f);
}

// A car close behind another is pulled along; the same car alone is not.
TEST_F(VehicleTest, TheSlipstreamPullsACarCloseBehindAnother) {
    Ground();
    GameObject* leader = Spawn("Apex", {0, 0.05f, -880});
    ScriptedDriver* leaderDriver = driver_;
    GameObject* follower = Spawn("Apex", {0, 0.05f, -892});
    ScriptedDriver* followerDriver = driver_;
    GameObject* alone = Spawn("Apex", {40, 0.05f, -892});
    Vehicle* f = follower->GetComponent<Vehicle>();
    Vehicle* s = alone->GetComponent<Vehicle>();
    for (Vehicle* v : {leader->GetComponent<Vehicle>(), f, s}) v->enableNitro = false;
    ASSERT_TRUE(f->enableSlipstream);
    leaderDriver->controls.throttle = followerDriver->controls.throttle = Pedals().throttle = 1;
    // Until both pass 40 the slipstream is off: the follower and the lone car run alike.
    while (s->currentSpeed <= 40) Frames(1);
    EXPECT_NEAR(f->SpeedKmh(), s->SpeedKmh(), 0.5f);
    Frames(30);
    const float gap = Vec3::Distance(leader->transform()->position(), follower->transform()->position());
    ASSERT_LT(gap, f->slipstream.slipstreamRayLength);
    EXPECT_GT(f->SpeedKmh(), s->SpeedKmh() + 1.0f);
}

// The race asks every vehicle for its drift set-up when a drift race hands out control; only the
// framework's car changes, and only in a drift race.
TEST_F(VehicleTest, TheRaceAsksTheVehicleForItsDriftSetUp) {
    Ground();
    for (auto type : {Brumo::RaceManager::RaceType::Circuit, Brumo::RaceManager::RaceType::Drift}) {
        const bool drift = type == Brumo::RaceManager::RaceType::Drift;
        SCOPED_TRACE(drift ? "drift" : "circuit");
        GameObject* car = Spawn("Brute", {drift ? -20.0f : 20.0f, 0.05f, 0}, Quat::identity(), 1);
        GameObject* bike = Spawn("Viper", {drift ? -40.0f : 40.0f, 0.05f, 0}, Quat::identity(), 1);
        auto* brute = car->GetComponent<Brumo::Car_Controller>();
        ASSERT_EQ(brute->_propulsion, Brumo::Car_Controller::Propulsion::FWD);
        const float bikeHelp = bike->GetComponent<Vehicle>()->steerHelper;
        GameObject* manager = GameObject::Create("RaceManager");
        auto* rm = manager->AddComponent<Brumo::RaceManager>();
        rm->_raceType = type;
        for (GameObject* go : {car, bike}) {
            Brumo::RacerVehicle::SetControllable(go, false);
            EXPECT_FALSE(go->GetComponent<Vehicle>()->controllable);
            // Holding a racer is not handing out control: no set-up yet.
            if (go == car) {
                EXPECT_EQ(brute->_propulsion, Brumo::Car_Controller::Propulsion::FWD);
            }
            Brumo::RacerVehicle::SetControllable(go, true);
            EXPECT_TRUE(go->GetComponent<Vehicle>()->controllable);
        }
        EXPECT_EQ(brute->_propulsion,
                  drift ? Brumo::Car_Controller::Propulsion::RWD : Brumo::Car_Controller::Propulsion::FWD);
        EXPECT_EQ(brute->steerHelper == 0.0f, drift);
        EXPECT_EQ(bike->GetComponent<Vehicle>()->steerHelper, bikeHelp);
        engine_->Destroy(manager);
        Frames(1);
    }
}

// The ramp levels' speed readout follows the package car that was given control, never a framework
// vehicle in the same scene.
TEST_F(VehicleTest, TheActivePlayerVehicleIsAlwaysAPackageCar) {
    Ground();
    EXPECT_EQ(Vehicle::ActivePlayerVehicle(), nullptr);
    GameObject* ramp = Spawn("Rampster", {-20, 0.05f, 0}, Quat::identity(), 1);
    ramp->GetComponent<Vehicle>()->controllable = false;
    Frames(1);
    GameObject* apex = Spawn("Apex", {20, 0.05f, 0}, Quat::identity(), 1);  // controllable, later
    EXPECT_EQ(Vehicle::ActivePlayerVehicle(), ramp->GetComponent<Vehicle>());
    ramp->SetActive(false);
    EXPECT_EQ(Vehicle::ActivePlayerVehicle(), nullptr);
    EXPECT_NE(apex, nullptr);
}


// Over the limit, the limiter cuts the velocity back to it and the engine off, on the wheels that kind
// drives: the car's rear axle (RWD), the bike's rear wheel.
TEST_F(VehicleTest, TheLimiterCutsTheVelocityAndTheDrivenWheelsOfEachKind) {
    Ground();
    for (const char* name : {"Apex", "Viper"}) {
        SCOPED_TRACE(name);
        GameObject* go = Spawn(name, {0, 0.05f, -900});
        Vehicle* v = go->GetComponent<Vehicle>();
        v->enableNitro = false;
        Pedals().throttle = 1;
        Frames(120);
        ASSERT_GT(v->currentSpeed, 20.0f);
        const size_t rear = v->wheelcolliderList.size() - 1;
        ASSERT_GT(v->wheelcolliderList[rear]->motorTorque, 0.0f);
        v->topSpeed = v->topspeedCache = v->speedLimit = 10;
        v->SpeedLimiter();
        EXPECT_NEAR(v->rigid()->velocity().Magnitude() * v->SpeedFactor(), 10.0f, 1e-3f);
        EXPECT_EQ(v->wheelcolliderList[rear]->motorTorque, 0.0f);
        go->SetActive(false);
    }
}

// The steering help turns the velocity by the kind's share of steerHelper times the yaw change: half for
// the car, all of it for the bike; a change of 10 degrees or more is not helped.
TEST_F(VehicleTest, TheSteeringHelpTurnsTheVelocityByTheKindsShare) {
    Ground();
    const struct {
        const char* name;
        float share;
    } cases[] = {{"Apex", 0.5f}, {"Viper", 1.0f}};
    for (const auto& c : cases) {
        for (float change : {4.0f, 12.0f}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(change));
            GameObject* go = Spawn(c.name, {0, 0.05f, -900});
            Vehicle* v = go->GetComponent<Vehicle>();
            Pedals().throttle = 1;
            Frames(120);
            Rigidbody* rb = v->rigid();
            const Vec3 before = rb->velocity();
            ASSERT_GT(before.Magnitude(), 3.0f);
            const float yaw = go->transform()->yaw();
            v->currentRotation = yaw - change;
            v->SteerHelper();
            const Vec3 after = rb->velocity();
            const float turned = std::atan2(Vec3::Cross(before, after).y, Vec3::Dot(before, after)) * 57.29578f;
            EXPECT_NEAR(turned, change < 10 ? change * v->steerHelper * c.share : 0.0f, 1e-3f);
            EXPECT_EQ(v->currentRotation, yaw);
            go->SetActive(false);
        }
    }
}

// Every frame the engine's pitch moves towards the gear's pitch target and its volume towards the throttle
// plus 0.75, by at most 0.05 a frame.
TEST_F(VehicleTest, TheEngineSoundFollowsTheGearAndTheThrottle) {
    Ground();
    for (const char* name : {"Apex", "Viper"}) {
        SCOPED_TRACE(name);
        GameObject* go = Spawn(name, {0, 0.05f, -900});
        Vehicle* v = go->GetComponent<Vehicle>();
        AudioSource* engine = v->audio.engineAudioSource.get();
        ASSERT_NE(engine, nullptr);
        Pedals().throttle = 1;
        Frames(180);
        const float pitch = engine->pitch();
        Frames(1);
        const float target = v->gears.PitchTarget(v->currentSpeed);
        EXPECT_GT(engine->pitch(), 1.0f);
        EXPECT_LE(std::fabs(engine->pitch() - pitch), 0.05f + 1e-6f);
        EXPECT_NEAR(engine->pitch(), target, 0.3f);
        go->SetActive(false);
    }
}


// Braking at a standstill reverses every kind, each up to its own limit in its own unit: the car's
// maxReverseSpeed (scene data), the bike's slow 10, the ramp car's 40 km/h.
TEST_F(VehicleTest, EachKindReversesUpToItsOwnLimit) {
    Ground();
    const struct {
        const char* name;
        float limitKmh;
    } cases[] = {{"Viper", 10.0f}, {"Scrambler", 10.0f}, {"Rampster", 40.0f}};
    float x = -30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = Spawn(c.name, {x += 30, 0.05f, 0});
        Vehicle* v = go->GetComponent<Vehicle>();
        ASSERT_TRUE(v->kind() == Kind::PackageCar || v->_speedUnit == Vehicle::SpeedUnit::KPH);
        Pedals().brake = 1;
        float fastest = 0;
        for (int f = 0; f < 60 * 10; ++f) {
            Frames(1);
            fastest = std::max(fastest, -v->ForwardSpeedKmh());
        }
        EXPECT_TRUE(v->reversing);
        EXPECT_GT(fastest, c.limitKmh * 0.6f);  // it does reverse
        EXPECT_LE(fastest, c.limitKmh + 1.0f);
        go->SetActive(false);
    }
}


// Each kind keeps its own defaults for the tuning values the kinds share by name (a scene that sets none
// of them, as the ramp tests' cars do, drives on these). NAN: the kind does not use the value.
TEST(VehicleDefaults, EachKindKeepsItsOwnDefaultsForTheSharedValues) {
    // engineTorque, brakeTorque, handbrakeTorque, maxSteerAngle, topSpeed, maxReverseSpeed, boost,
    // brakeForce, downforce, antiRoll, steerHelper, wheelMass, suspensionSpring, suspensionDamper
    using Values = std::array<float, 14>;
    const float n = NAN;
    const struct {
        const char* type;
        Values want;
    } cases[] = {
        {"Car_Controller", {800, 2000, 6000, 30, 150, 75, 100, 15000, 50, 8000, 0.8f, 50, 25000, 2000}},
        {"Motorbike_Controller", {1000, 1000, n, 30, 150, 10, 2000, 8000, 100, n, 0.5f, 150, 60000, 4500}},
        {"PlayerCar", {2400, 2500, 5000, 32, 180, 40, n, n, 0.5f, 6000, 0.3f, n, n, n}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<Component> made = Registry::Find(c.type)->make();
        const auto* v = dynamic_cast<const Vehicle*>(made.get());
        ASSERT_NE(v, nullptr);
        const Values got{v->engineTorque, v->brakeTorque, v->handbrakeTorque, v->maxSteerAngle,
                         v->topSpeed,     v->maxReverseSpeed, v->boost,       v->brakeForce,
                         v->downforce,    v->antiRoll,        v->steerHelper, v->wheelMass,
                         v->suspensionSpring, v->suspensionDamper};
        for (size_t i = 0; i < got.size(); ++i) {
            if (std::isnan(c.want[i])) continue;
            EXPECT_EQ(got[i], c.want[i]) << "value " << i;
        }
        EXPECT_FALSE(v->controllable);
    }
}

// A vehicle with a wheel in the air gets no steering help and does not remember the yaw.
TEST_F(VehicleTest, NoSteeringHelpWithAWheelInTheAir) {
    Ground();
    for (const char* name : {"Apex", "Viper"}) {
        SCOPED_TRACE(name);
        GameObject* go = Spawn(name, {0, 20, 0}, Quat::identity(), 1);
        Vehicle* v = go->GetComponent<Vehicle>();
        Rigidbody* rb = v->rigid();
        rb->SetVelocity({0, 0, 10});
        const float yaw = go->transform()->yaw();
        v->currentRotation = yaw - 4;
        v->SteerHelper();
        EXPECT_EQ(rb->velocity().x, 0.0f);
        EXPECT_EQ(v->currentRotation, yaw - 4);
        go->SetActive(false);
    }
}

}  // namespace

// A grid of framework cars steps side by side on the worker threads: what a step leaves for the main
// thread (the brake lights it switches, the nitro sound it swells) still happens in that step, and every
// car ends the same whatever the thread count.
TEST_F(VehicleTest, CarsSteppedSideBySideShowTheirBrakeLightsAndNitroInTheSameStep) {
    struct Seen {
        std::vector<bool> lights;
        std::vector<float> volume, pitch, speed;
        bool operator==(const Seen&) const = default;
    };
    std::optional<Seen> first;
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Workers::SetCount(threads);
        engine_ = std::make_unique<Engine>();
        Ground();
        std::vector<Vehicle*> cars;
        std::vector<ScriptedDriver*> drivers;
        for (int i = 0; i < 6; ++i) {
            GameObject* go = Spawn("Apex", {i * 8.0f - 20, 0.05f, -900});
            cars.push_back(go->GetComponent<Vehicle>());
            drivers.push_back(driver_);
        }
        for (size_t i = 0; i < cars.size(); ++i) {
            drivers[i]->controls.throttle = 1;
            drivers[i]->controls.nitro = i % 2 == 0;
        }
        Steps(40);
        Seen seen;
        for (size_t i = 0; i < cars.size(); ++i) {
            AudioSource* sound = cars[i]->audio.nitroAudioSource.get();
            ASSERT_NE(sound, nullptr);
            EXPECT_EQ(cars[i]->nitroBurning(), i % 2 == 0) << i;
            if (i % 2 == 0) {
                EXPECT_GT(sound->volume(), 0.5f) << i;
                EXPECT_GT(sound->pitch(), 1.2f) << i;
            } else {
                EXPECT_LT(sound->volume(), 0.01f) << i;
            }
            seen.volume.push_back(sound->volume());
            seen.pitch.push_back(sound->pitch());
            seen.speed.push_back(cars[i]->SpeedKmh());
        }
        // Every other car brakes: its lights come on in that very step, the others' stay off.
        for (size_t i = 0; i < cars.size(); ++i) {
            drivers[i]->controls = {};
            drivers[i]->controls.brake = i % 2 == 1 ? 1.0f : 0.0f;
        }
        Steps(1);
        for (size_t i = 0; i < cars.size(); ++i) {
            EXPECT_EQ(cars[i]->brakelightGroup->activeSelf(), i % 2 == 1) << i;
            seen.lights.push_back(cars[i]->brakelightGroup->activeSelf());
        }
        if (!first) first = seen;
        else EXPECT_TRUE(seen == *first);
    }
    Workers::SetCount(1);
}
