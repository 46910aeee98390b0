// The car and motorbike controllers on the wheel model: brake lights, the handbrake over the foot brake,
// reversing, the turning torque, the drift set-up, the anti-roll bars, and the bike's roll reset and lean.
#include <cmath>

#include "platform/core/Log.h"
#include "tests/vehicles/VehicleFixture.h"

using Brumo::Car_Controller;
using Brumo::Motorbike_Controller;

namespace {

// Euler z is folded from 0..360 into -180..180, so 335 reads as -25 and the tests can take fabs()
// as the distance from upright.
float Roll(Transform* t) {
    float z = t->eulerAngles().z;
    return z > 180 ? z - 360 : z;
}

// The cases pin the switching point between 0.3, which must stay dark, and 0.31, which must light.
// Going back to 0.0 after a lit case shows that the group is switched off again too.
TEST_F(VehicleTest, BrakeLightsShowAboveAThirdOfTheBrake) {
    Ground();
    GameObject* go = Spawn("Apex");
    auto* car = go->GetComponent<Car_Controller>();
    ASSERT_TRUE(car->brakelightGroup);
    EXPECT_FALSE(car->brakelightGroup->activeSelf());
    struct Case {
        float brake;
        bool lit;
    } cases[] = {{0.3f, false}, {0.31f, true}, {0.0f, false}, {1.0f, true}};
    for (const Case& c : cases) {
        Pedals().brake = c.brake;
        Steps(1);
        EXPECT_EQ(car->brakelightGroup->activeSelf(), c.lit) << c.brake;
    }
}

TEST_F(VehicleTest, HandbrakeWithTheFootBrakeLocksOnlyTheRearWheels) {
    Ground();
    GameObject* go = Spawn("Brute");  // front-driven: the foot brake works on the front wheels
    auto* car = go->GetComponent<Car_Controller>();
    Pedals().throttle = 1;
    // The car has to be rolling first: a brake pedal pressed at a standstill selects reverse, as
    // the next test shows.
    Frames(120);
    Pedals() = {};
    Pedals().brake = 1;
    Steps(1);
    EXPECT_FLOAT_EQ(car->FL_WheelCollider->brakeTorque, car->brakeTorque);
    EXPECT_FLOAT_EQ(car->RL_WheelCollider->brakeTorque, 0.0f);  // the other axle is not braked
    // The foot brake is still held at 1 here, so the zero torque expected on the front wheels
    // comes from the handbrake taking over. The rear torque scales with the lever: half pull gives
    // half of handbrakeTorque.
    Pedals().handbrake = 0.5f;
    Steps(1);
    EXPECT_FLOAT_EQ(car->FL_WheelCollider->brakeTorque, 0.0f);
    EXPECT_FLOAT_EQ(car->FR_WheelCollider->brakeTorque, 0.0f);
    EXPECT_FLOAT_EQ(car->RL_WheelCollider->brakeTorque, 0.5f * car->handbrakeTorque);
    EXPECT_FLOAT_EQ(car->RR_WheelCollider->brakeTorque, 0.5f * car->handbrakeTorque);
}

TEST_F(VehicleTest, BrakingAtAStandstillReversesUpToTheReverseLimit) {
    Ground();
    GameObject* go = Spawn("Apex");
    auto* car = go->GetComponent<Car_Controller>();
    Pedals().brake = 1;
    Steps(3);
    EXPECT_TRUE(car->reversing);
    EXPECT_FLOAT_EQ(car->RL_WheelCollider->motorTorque, -car->engineTorque);  // drives backwards
    float fastest = 0;
    for (int f = 0; f < 60 * 12; ++f) {
        Frames(1);
        // currentSpeed carries no direction here, since it is held against the positive
        // maxReverseSpeed. ForwardSpeedKmh() is the signed one and has to be negative.
        fastest = std::max(fastest, car->currentSpeed);
    }
    EXPECT_TRUE(car->reversing);
    EXPECT_LT(car->ForwardSpeedKmh(), -20.0f);
    // The margin of 2 allows a small overshoot past the limit.
    EXPECT_LE(fastest, car->maxReverseSpeed + 2);
}

TEST_F(VehicleTest, FullSteerAndThrottleAddTheTurningTorque) {
    Ground();
    GameObject* go = Spawn("Apex");
    auto* car = go->GetComponent<Car_Controller>();
    Pedals().throttle = 1;
    while (car->currentSpeed < 6) Frames(1);
    Pedals().steering = 1;
    Steps(1);
    // The torque is proportional to steering and keeps its sign: 1 gives 5000, so -0.5 gives
    // -2500.
    EXPECT_FLOAT_EQ(car->lastYawTorque(), 5000.0f);
    Pedals().steering = -0.5f;
    Steps(1);
    EXPECT_FLOAT_EQ(car->lastYawTorque(), -2500.0f);
}

TEST_F(VehicleTest, TheDriftSetUpIsRearDrivenWithoutHelpAndSaysSoOnce) {
    Ground();
    GameObject* go = Spawn("Brute");
    auto* car = go->GetComponent<Car_Controller>();
    ASSERT_EQ(car->_propulsion, Car_Controller::Propulsion::FWD);
    LogCapture log;
    car->ApplyDriftSetup();
    // The second call must find the car already set up and log nothing, which the count of 1 below
    // checks.
    car->ApplyDriftSetup();
    EXPECT_EQ(car->_propulsion, Car_Controller::Propulsion::RWD);
    EXPECT_EQ(car->steerHelper, 0.0f);
    EXPECT_EQ(car->traction, 0.0f);
    int said = 0;
    // Each comparison yields a bool, which adds 1 for a matching line and 0 otherwise.
    for (const auto& l : log.lines()) said += l.text.find("Setting propulsion to RWD for the drift race") != std::string::npos;
    EXPECT_EQ(said, 1);
    Pedals().throttle = 1;
    Steps(1);
    EXPECT_GT(car->RL_WheelCollider->motorTorque, 0.0f);
    EXPECT_EQ(car->FL_WheelCollider->motorTorque, 0.0f);
}

TEST_F(VehicleTest, AntiRollBarsPushOnlyGroundedWheelsAndCountAWheelInTheAirAsFullTravel) {
    // A block under the right wheels only: the left wheels hang in the air beside it.
    Block("Half", {5.0f, -0.5f, 0}, {10, 1, 20});
    // The block covers x from 0 to 10 with its top at y = 0, so a car centred at x = 0.2 has its
    // left wheels past the edge.
    GameObject* go = Spawn("Apex", {0.2f, 0.05f, 0}, Quat::identity(), 0);
    auto* car = go->GetComponent<Car_Controller>();
    Steps(2);
    ASSERT_FALSE(car->FL_WheelCollider->isGrounded());
    ASSERT_TRUE(car->FR_WheelCollider->isGrounded());
    float right = car->FR_WheelCollider->suspensionTravel();
    // The hanging left wheel counts as travel 1. With a right travel of 0.4, for instance, the
    // force would be 0.6 * antiRoll; the tolerance is 1 % of antiRoll.
    EXPECT_NEAR(car->antiRollForce(0), (1.0f - right) * car->antiRoll, 1e-2f * car->antiRoll);
    EXPECT_GT(car->antiRollForce(0), 0.0f);  // lifts the grounded right wheel's side

    // Fully in the air: both travels are 1, no force.
    GameObject* high = Spawn("Apex", {40, 20, 0}, Quat::identity(), 0);
    Steps(1);
    EXPECT_EQ(high->GetComponent<Car_Controller>()->antiRollForce(0), 0.0f);
    EXPECT_EQ(high->GetComponent<Car_Controller>()->antiRollForce(1), 0.0f);
}

TEST_F(VehicleTest, AntiRollBarsHoldTheBodyFlatterInAStraightTurn) {
    auto roll = [this](float amount) {
        // Each run gets its own engine, so the second car does not share a world with the first.
        engine_ = std::make_unique<Engine>();
        Ground();
        GameObject* go = Spawn("Apex");
        auto* car = go->GetComponent<Car_Controller>();
        car->antiRoll = amount;
        Pedals().throttle = 1;
        while (car->currentSpeed < 70) Frames(1);
        Pedals().throttle = 0.3f;
        Pedals().steering = 0.5f;
        float worst = 0;
        for (int f = 0; f < 120; ++f) {
            Frames(1);
            // The largest roll to either side counts, whichever way the body tips.
            worst = std::max(worst, std::fabs(Roll(go->transform())));
        }
        return worst;
    };
    float soft = roll(0), stiff = roll(30000);
    // The stiff bars must take off more than a fifth of the roll: 5° without bars would require
    // less than 4° with them.
    EXPECT_LT(stiff, soft * 0.8f) << "no bars " << soft << "°, stiff bars " << stiff << "°";
}

TEST_F(VehicleTest, TheBikesBodyRollIsResetEveryStepWhileItsChassisLeansIntoTheTurn) {
    Ground();
    GameObject* go = Spawn("Viper");
    auto* bike = go->GetComponent<Motorbike_Controller>();
    ASSERT_TRUE(bike->chassis);
    // Knocked over by 25°: one step later the body is upright again.
    go->GetComponent<Rigidbody>()->SetRotation(Quat::Euler(0, 30, 25));
    Steps(1);
    EXPECT_LT(std::fabs(Roll(go->transform())), 1.0f);

    Pedals().throttle = 1;
    while (bike->currentSpeed < 60) Frames(1);
    Pedals().throttle = 0.4f;
    Pedals().steering = 0.6f;  // a right-hand turn
    float worstRoll = 0;
    for (int f = 0; f < 240; ++f) {
        Frames(1);
        worstRoll = std::max(worstRoll, std::fabs(Roll(go->transform())));
    }
    EXPECT_LT(worstRoll, 3.0f);
    // A dot product of 0.99 is about 8° from vertical, and unlike Roll() it also catches pitch.
    EXPECT_GT(Vec3::Dot(go->transform()->up(), Vec3::up()), 0.99f);
    // The chassis leans to the right, into the turn, within the limit.
    Transform* chassis = bike->chassis->transform();
    // For unit vectors this dot product is the sine of the chassis's tilt towards the body's
    // right, so a lean to the left would be negative and fail. It must exceed 5°.
    EXPECT_GT(Vec3::Dot(chassis->up(), go->transform()->right()), std::sin(5.0f * kDeg2Rad));
    EXPECT_LE(std::fabs(bike->lean), bike->maxLeanAngle);
}

}  // namespace
