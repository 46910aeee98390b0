#pragma once
// The player's car of the car-physics package: a Rigidbody on the car's root, four WheelColliders on
// child objects, and this component driving them from the controls of its one driver (see Vehicle): the
// player's devices (PlayerDriver), a scripted driver (CarAutopilot), a replay, the hold after a finish.
// Nothing moves the car unless canControl is set.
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

    bool canControl = false;     // the driver-control flag: no drive, brake or steer while false

    // ---- parts (scene data)
    Ref<WheelCollider> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;
    // Visual wheels that follow the colliders' poses (optional).
    Ref<GameObject> frontLeftWheelModel, frontRightWheelModel, rearLeftWheelModel, rearRightWheelModel;
    Ref<GameObject> chassis;     // the visual body (cameras look for their anchors below it)

    // ---- tuning
    Drive drive = Drive::RWD;
    float engineTorque = 2400.0f;   // N·m at the driven wheels in total, full gas, low speed
    float brakeTorque = 2500.0f;    // N·m per wheel, full brake
    float handbrakeTorque = 5000.0f;  // N·m per rear wheel
    float maxSteerAngle = 32.0f;    // degrees at a standstill
    float highSpeedSteerAngle = 12.0f;  // degrees at top speed
    float steerSpeed = 4.0f;        // how fast the front wheels turn towards the input (full locks per second)
    float topSpeed = 180.0f;        // km/h; the engine fades out towards it
    float maxReverseSpeed = 40.0f;  // km/h
    float downforce = 0.5f;         // N per (m/s)² of speed, pushing the car onto the road
    float antiRoll = 6000.0f;       // N per unit of travel difference across an axle
    float steerHelper = 0.3f;       // 0..1 share of a yaw change turned into velocity direction
    float airUpright = 2.5f;        // strength of the self-righting in the air (1/s²)
    float airAngularDamping = 1.5f; // extra angular damping in the air (1/s)
    bool autoRecover = true;        // a car stuck on its side or roof is set back on its wheels after 2 s

    template <class V> void Fields(V& v) {
        v("canControl", canControl);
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
    float speed() const { return speedKmh_; }              // km/h, never negative
    float forwardSpeed() const { return forwardKmh_; }     // km/h along the car's nose, negative backwards
    float SpeedKmh() const override { return speedKmh_; }
    float ForwardSpeedKmh() const override { return forwardKmh_; }
    bool reversing() const { return reversing_; }
    bool isGrounded() const { return groundedWheels_ > 0; }  // any wheel on the ground
    bool allWheelsGrounded() const { return groundedWheels_ == 4; }  // all four on the ground
    float airTime() const { return airTime_; }             // seconds since the last wheel touched down
    Rigidbody* rigid() const;
    std::vector<WheelCollider*> wheels() const;  // FL, FR, RL, RR (those that are set)

    // The active player vehicle: the live car that was given control last, else the one enabled last
    // (the later one in creation order when two did so in the same frame); null when none is live.
    static PlayerCar* ActivePlayerVehicle();

    void Awake() override;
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
    void NoteControl();

    uint64_t controlFrame_ = 0;  // frame (from 1) in which this car was last seen taking control; 0 never
    uint64_t enableFrame_ = 0;   // frame (from 1) in which it was last enabled
    float speedKmh_ = 0.0f;
    float forwardKmh_ = 0.0f;
    float steerNow_ = 0.0f;      // smoothed steering, -1..1
    float airTime_ = 0.0f;
    float stuckTime_ = 0.0f;
    float lastYaw_ = 0.0f;
    bool yawKnown_ = false;
    bool reversing_ = false;
    bool hadControl_ = false;
    int groundedWheels_ = 0;
    int wheelCount_ = 0;
};
RL_ENUM_NAMES(PlayerCar::Drive, "RWD", "FWD", "AWD");
