#pragma once
// The racing framework's four-wheeled car: a Rigidbody on the root, four WheelColliders (each with its
// Wheels) on child objects, and this controller driving them from its five input fields, which are filled
// from the vehicle's one driver at the top of every physics step (nothing else writes them).
//
// Every frame: gears and engine sound, visual wheels, wheel slip flags, the drift flag, the penalty
// surface and the displayed speed. Every physics step: drive (only while controllable), the speed
// limiter, downforce and the anti-roll bars. Speeds are in the display unit (`_speedUnit`), torques in
// N·m, forces in N, angles in degrees.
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

class Car_Controller : public Vehicle {
public:
    enum class Propulsion { RWD, FWD };
    enum class SpeedUnit { MPH, KPH };

    Propulsion _propulsion = Propulsion::RWD;
    SpeedUnit _speedUnit = SpeedUnit::MPH;
    Ref<GameObject> FL_Wheel, FR_Wheel, RL_Wheel, RR_Wheel;  // visual wheels
    std::vector<Ref<GameObject>> wheeltransformList;         // FL, FR, RL, RR, filled at start
    Ref<WheelCollider> FL_WheelCollider, FR_WheelCollider, RL_WheelCollider, RR_WheelCollider;
    std::vector<Ref<WheelCollider>> wheelcolliderList;
    std::vector<Ref<Wheels>> wheelsComponent;
    float engineTorque = 800;       // per driven wheel at full input
    float brakeTorque = 2000;       // per braked wheel at full input
    float handbrakeTourque = 6000;  // per rear wheel at full handbrake
    float maxSteerAngle = 30;
    float topSpeed = 150;           // raised while nitro burns
    float boost = 100;              // forward force while accelerating below the limit
    float currentSpeed = 0;         // displayed speed, whole number, never negative
    float maxReverseSpeed = 75;
    float currentSteerAngle = 0;
    float brakeForce = 15000;       // backward force while braking
    int numberOfGears = 6;
    int currentGear = 1;
    std::vector<float> gearSpeeds;  // upshift speed of each gear, built at start
    Vec3 centerOfMass;              // local; applied at start
    float antiRollAmount = 8000;
    float downforce = 50;           // N per m/s of speed
    float steerHelper = 0.8f;       // share of a yaw change turned into the velocity (halved in use)
    float traction = 0.5f;          // sideways grip bonus of the driven axle
    float forwardSlipLimit = 0.4f;
    float sidewaySlipLimit = 0.35f; // also the drift threshold
    Ref<AudioSource> engineAudioSource, nitroAudioSource;
    std::string engineSound, nitroSound;
    std::vector<std::string> crashSounds;
    bool controllable = false;      // drive forces only while true
    bool reversing = false;
    bool enableSlipstream = false, enableNitro = false;
    bool usingNitro = false;
    bool onPenaltySurface = false;  // the rear-right wheel is on a penalty surface
    bool drifting = false;          // the rear-left wheel slides past sidewaySlipLimit (drift scoring reads it)
    Ref<GameObject> brakelightGroup;
    Ref<GameObject> steeringWheel;
    float speedLimit = 150;
    Vec3 velocityDir;               // velocity in the car's own axes
    float currentRotation = 0;      // yaw at the previous physics step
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
    float motorInput = 0, brakeInput = 0, steerInput = 0, handbrakeInput = 0;
    // Wheel set-up handed to each Wheels at start: mass (kg), spring (N/m), damper (N·s/m).
    float wheelMass = 50, suspensionSpring = 25000, suspensionDamper = 2000;

    template <class V> void Fields(V& v) {
        v("_propulsion", _propulsion);
        v("_speedUnit", _speedUnit);
        v("FL_Wheel", FL_Wheel);
        v("FR_Wheel", FR_Wheel);
        v("RL_Wheel", RL_Wheel);
        v("RR_Wheel", RR_Wheel);
        v("FL_WheelCollider", FL_WheelCollider);
        v("FR_WheelCollider", FR_WheelCollider);
        v("RL_WheelCollider", RL_WheelCollider);
        v("RR_WheelCollider", RR_WheelCollider);
        v("engineTorque", engineTorque);
        v("brakeTorque", brakeTorque);
        v("handbrakeTourque", handbrakeTourque);
        v("maxSteerAngle", maxSteerAngle);
        v("topSpeed", topSpeed);
        v("boost", boost);
        v("maxReverseSpeed", maxReverseSpeed);
        v("brakeForce", brakeForce);
        v("numberOfGears", numberOfGears);
        v("centerOfMass", centerOfMass);
        v("antiRollAmount", antiRollAmount);
        v("downforce", downforce);
        v("steerHelper", steerHelper);
        v("traction", traction);
        v("forwardSlipLimit", forwardSlipLimit);
        v("sidewaySlipLimit", sidewaySlipLimit);
        v("engineAudioSource", engineAudioSource);
        v("nitroAudioSource", nitroAudioSource);
        v("engineSound", engineSound);
        v("nitroSound", nitroSound);
        v("crashSounds", crashSounds);
        v("controllable", controllable);
        v("enableSlipstream", enableSlipstream);
        v("enableNitro", enableNitro);
        v("brakelightGroup", brakelightGroup);
        v("steeringWheel", steeringWheel);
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

    // The drift race's set-up: no steering help, no traction bonus, rear-wheel drive (a front-wheel
    // drive car says so once). The race calls it when a drift race hands out control.
    void ApplyDriftSetup();

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

    // The routines, public so that tests and tools can run one alone.
    void SetupRigidbody();
    void SetupWheels();
    void SetupGears();
    void SetupAudio();
    void SetupMisc();
    void ShiftGears();
    void WheelAllignment();
    void WheelSpin();
    void DriftController();
    bool CheckForPenalty() const;
    float CalculateSpeed() const;
    void Drive();
    void SpeedLimiter();
    void ApplyDownforce();
    void StabilizerBars();
    Vec3 CalculateVelocityDirection() const;
    void Brake();
    void SteerHelper();
    void Traction();
    void Slipstream();
    void Nitro();
    void EngineSound();

    Rigidbody* rigid() const;  // the body on this object, looked up once
    bool nitroBurning() const { return nitroBurning_; }
    float lastYawTorque() const { return lastYawTorque_; }  // the turning torque of the last step (N·m)
    // The anti-roll force of the last step on the front (0) and rear (1) axle (N; > 0 pushes the left
    // wheel down and the right one up).
    float antiRollForce(int axle) const { return antiRollForce_[axle == 0 ? 0 : 1]; }

private:
    WheelCollider* wheel(int i) const;  // 0 FL, 1 FR, 2 RL, 3 RR; null when absent
    float AntiRoll(WheelCollider* left, WheelCollider* right);
    bool drivenWheel(int i) const;
    bool driftSetupDone_ = false;
    bool nitroBurning_ = false;
    bool started_ = false;
    mutable Ref<Rigidbody> rigid_;
    float lastYawTorque_ = 0;
    float antiRollForce_[2] = {0, 0};
};

}  // namespace Brumo
RL_ENUM_NAMES(Brumo::Car_Controller::Propulsion, "RWD", "FWD");
RL_ENUM_NAMES(Brumo::Car_Controller::SpeedUnit, "MPH", "KPH");
