#pragma once
// The player's car of the car-physics package (the ramp levels' car): a Rigidbody on the car's root, four
// WheelColliders on child objects, and this component driving them from the controls of its one driver
// (see Vehicle): the player's devices (PlayerDriver), a scripted driver (CarAutopilot), a replay, the hold
// after a finish. Nothing moves the car unless its controllability flag (stored as "canControl") is set.
//
// A thin subclass of Vehicle: the body, the flag, the speed readings, the reverse state and the tuning
// values it shares with the framework's vehicles (engine, brake and handbrake torque, steering lock, top
// and reverse speed, downforce, anti-roll, steering help, the chassis) are Vehicle's; its units are km/h
// and its own driving model is below.
//
// Braking at a standstill reverses (up to maxReverseSpeed). With no gas and nearly no speed the brakes
// hold the car, so it stays put on a slope. In the air a gentle torque turns the car upright.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"
#include "vehicles/Vehicle.h"

class Rigidbody;
class WheelCollider;

class PlayerCar : public Vehicle {
public:
    enum class Drive { RWD, FWD, AWD };

    PlayerCar();
    Kind kind() const override { return Kind::PackageCar; }

    // ---- parts (scene data)
    Ref<WheelCollider> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;
    // Visual wheels that follow the colliders' poses (optional).
    Ref<GameObject> frontLeftWheelModel, frontRightWheelModel, rearLeftWheelModel, rearRightWheelModel;

    // ---- tuning (beside Vehicle's)
    Drive drive = Drive::RWD;
    float highSpeedSteerAngle = 12.0f;  // degrees at top speed
    float steerSpeed = 4.0f;        // how fast the front wheels turn towards the input (full locks per second)
    float airUpright = 2.5f;        // strength of the self-righting in the air (1/s²)
    float airAngularDamping = 1.5f; // extra angular damping in the air (1/s)
    bool autoRecover = true;        // a car stuck on its side or roof is set back on its wheels after 2 s

    template <class V> void Fields(V& v) {
        v("canControl", controllable);
        v("frontLeftWheel", frontLeftWheel);
        v("frontRightWheel", frontRightWheel);
        v("rearLeftWheel", rearLeftWheel);
        v("rearRightWheel", rearRightWheel);
        v("frontLeftWheelModel", frontLeftWheelModel);
        v("frontRightWheelModel", frontRightWheelModel);
        v("rearLeftWheelModel", rearLeftWheelModel);
        v("rearRightWheelModel", rearRightWheelModel);
        v("chassis", chassis);
        v("drive", drive);
        v("engineTorque", engineTorque);
        v("brakeTorque", brakeTorque);
        v("handbrakeTorque", handbrakeTorque);
        v("maxSteerAngle", maxSteerAngle);
        v("highSpeedSteerAngle", highSpeedSteerAngle);
        v("steerSpeed", steerSpeed);
        v("topSpeed", topSpeed);
        v("maxReverseSpeed", maxReverseSpeed);
        v("downforce", downforce);
        v("antiRoll", antiRoll);
        v("steerHelper", steerHelper);
        v("airUpright", airUpright);
        v("airAngularDamping", airAngularDamping);
        v("autoRecover", autoRecover);
    }
    // ---- readings
    // Read once a physics step, at its start (the framework's vehicles read their body live).
    float SpeedKmh() const override { return speedKmh_; }
    float ForwardSpeedKmh() const override { return forwardKmh_; }
    float SpeedMph() const override;  // unrounded
    float TopSpeedKmh() const override { return topSpeed; }
    bool isGrounded() const { return groundedWheels_ > 0; }  // any wheel on the ground
    bool allWheelsGrounded() const { return groundedWheels_ == 4; }  // all four on the ground
    float airTime() const { return airTime_; }             // seconds since the last wheel touched down
    std::vector<WheelCollider*> wheels() const;  // FL, FR, RL, RR (those that are set)

    void Awake() override;
    void Start() override {}  // the framework's start-up is not the ramp car's: it sets itself up in Awake
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

private:
    void ApplyDrive(const VehicleControls& c, float dt);
    void ApplyAntiRoll(WheelCollider* left, WheelCollider* right);
    void ApplyAirControl(float dt);
    void Recover(float dt);
    void PlaceWheelModels();

    float speedKmh_ = 0.0f;
    float forwardKmh_ = 0.0f;
    float steerNow_ = 0.0f;      // smoothed steering, -1..1
    float airTime_ = 0.0f;
    float stuckTime_ = 0.0f;
    float lastYaw_ = 0.0f;
    bool yawKnown_ = false;
    int groundedWheels_ = 0;
    int wheelCount_ = 0;
};
RL_ENUM_NAMES(PlayerCar::Drive, "RWD", "FWD", "AWD");
