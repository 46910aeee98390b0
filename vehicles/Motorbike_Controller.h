#pragma once
// The racing framework's motorbike: a Rigidbody on the root, a front (steering) and a rear (driven)
// WheelCollider with their Wheels, and this controller driving them from its input fields, filled from
// the vehicle's one driver at the top of every physics step.
//
// The physics body never rolls: its roll is reset every step (and its roll rotation frozen), so the two
// wheels keep it upright; a separate visual chassis leans into the turn instead. Speeds are in the display
// unit (`_speedUnit`), torques in N·m, forces in N, angles in degrees.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"
#include "vehicles/Vehicle.h"

class AudioSource;
class Rigidbody;
class WheelCollider;

namespace Brumo {

class Wheels;

class Motorbike_Controller : public Vehicle {
public:
    enum class SpeedUnit { MPH, KPH };

    SpeedUnit _speedUnit = SpeedUnit::MPH;
    Ref<GameObject> frontWheelTransform, rearWheelTransform;  // visual wheels
    std::vector<Ref<GameObject>> wheeltransformList;          // [front, rear], filled at start
    Ref<WheelCollider> frontWheelCollider, rearWheelCollider;
    std::vector<Ref<WheelCollider>> wheelcolliderList;
    std::vector<Ref<Wheels>> wheelsComponent;
    float forwardSlipLimit = 0.4f;
    float sidewaySlipLimit = 0.35f;
    float engineTorque = 1000;   // rear wheel at full input
    float brakeTorque = 1000;    // rear wheel at full input
    float maxSteerAngle = 30;
    float topSpeed = 150;
    float boost = 2000;
    float currentSpeed = 0;
    float currentSteerAngle = 0;
    float brakeForce = 8000;
    int numberOfGears = 6;
    int currentGear = 1;
    std::vector<float> gearSpeeds;
    Vec3 centerOfMass;           // local, unscaled
    float downforce = 100;
    float leanAmount = 60;       // degrees of lean per rad/s of yaw rate
    float maxLeanAngle = 40;
    float leanDamping = 2.5f;    // lean follow rate (1/s)
    float steerHelper = 0.5f;
    float traction = 0.5f;
    float lean = 0;              // current chassis lean (degrees, + = the chassis' z rotation)
    Ref<AudioSource> engineAudioSource, nitroAudioSource;
    std::string engineSound, nitroSound;
    std::vector<std::string> crashSounds;
    bool controllable = false;
    bool reversing = false;
    bool enableSlipstream = false, enableNitro = false;
    bool usingNitro = false;
    bool drifting = false;       // the rear wheel's sideways slip is at least 0.2 (drift scoring reads it)
    Ref<GameObject> chassis;     // the visual body that leans
    Ref<GameObject> handlebars;
    Ref<GameObject> brakelightGroup;
    float speedLimit = 150;
    Vec3 velocityDir;
    float currentRotation = 0;
    float topspeedCache = 150;
    float slipstreamRayHeight = 0;
    float slipstreamRayLength = 20;
    float slipstreamStrength = 2.5f;
    float nitroStrength = 5;
    float nitroRegenerationRate = 0.1f;
    float nitroDepletionRate = 0.25f;
    float nitroCapacity = 1;
    float nitroAddedSpeed = 20;
    float nitroTopSpeed = 170;
    Ref<GameObject> nitroGroup;
    float motorInput = 0, brakeInput = 0, steerInput = 0, handbrakeInput = 0;  // a bike ignores the handbrake
    bool leanSuspended = false;  // set while a replay or ghost poses the chassis
    float wheelMass = 150, suspensionSpring = 60000, suspensionDamper = 4500;

    template <class V> void Fields(V& v) {
        v("_speedUnit", _speedUnit);
        v("frontWheelTransform", frontWheelTransform);
        v("rearWheelTransform", rearWheelTransform);
        v("frontWheelCollider", frontWheelCollider);
        v("rearWheelCollider", rearWheelCollider);
        v("forwardSlipLimit", forwardSlipLimit);
        v("sidewaySlipLimit", sidewaySlipLimit);
        v("engineTorque", engineTorque);
        v("brakeTorque", brakeTorque);
        v("maxSteerAngle", maxSteerAngle);
        v("topSpeed", topSpeed);
        v("boost", boost);
        v("brakeForce", brakeForce);
        v("numberOfGears", numberOfGears);
        v("centerOfMass", centerOfMass);
        v("downforce", downforce);
        v("leanAmount", leanAmount);
        v("maxLeanAngle", maxLeanAngle);
        v("leanDamping", leanDamping);
        v("steerHelper", steerHelper);
        v("traction", traction);
        v("engineAudioSource", engineAudioSource);
        v("nitroAudioSource", nitroAudioSource);
        v("engineSound", engineSound);
        v("nitroSound", nitroSound);
        v("crashSounds", crashSounds);
        v("controllable", controllable);
        v("enableSlipstream", enableSlipstream);
        v("enableNitro", enableNitro);
        v("chassis", chassis);
        v("handlebars", handlebars);
        v("brakelightGroup", brakelightGroup);
        v("slipstreamRayHeight", slipstreamRayHeight);
        v("slipstreamRayLength", slipstreamRayLength);
        v("slipstreamStrength", slipstreamStrength);
        v("nitroStrength", nitroStrength);
        v("nitroRegenerationRate", nitroRegenerationRate);
        v("nitroDepletionRate", nitroDepletionRate);
        v("nitroCapacity", nitroCapacity);
        v("nitroAddedSpeed", nitroAddedSpeed);
        v("nitroGroup", nitroGroup);
        v("wheelMass", wheelMass);
        v("suspensionSpring", suspensionSpring);
        v("suspensionDamper", suspensionDamper);
    }

    float SpeedKmh() const override;
    float ForwardSpeedKmh() const override;
    float SpeedFactor() const;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

    void SetupRigidbody();
    void SetupWheels();
    void SetupGears();
    void SetupAudio();
    void SetupMisc();
    void ShiftGears();
    void WheelSpin();
    void WheelAllignment();
    float CalculateSpeed() const;
    void Ride();
    void SpeedLimiter();
    void ApplyDownforce();
    void LeanChassis();
    Vec3 CalculateVelocityDirection() const;
    void Brake();
    void SteerHelper();
    void Traction();
    void Slipstream();
    void Nitro();
    void EngineSound();

    Rigidbody* rigid() const;  // the body on this object, looked up once
    bool nitroBurning() const { return nitroBurning_; }

private:
    bool nitroBurning_ = false;
    bool started_ = false;
    mutable Ref<Rigidbody> rigid_;
    float spin_[2] = {0, 0};  // visual wheel spin angles (degrees)
};

}  // namespace Brumo
RL_ENUM_NAMES(Brumo::Motorbike_Controller::SpeedUnit, "MPH", "KPH");
