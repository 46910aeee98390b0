#pragma once
// What every vehicle of the game is: the ramp levels' car (PlayerCar), the framework's car
// (Brumo::Car_Controller) and motorbike (Brumo::Motorbike_Controller). A vehicle has
//   - one driver and the controls that driver gave it last (PollDriver at the top of each physics step;
//     no driver, or a driver that is gone or disabled, means controls at rest);
//   - a physics body on its own object (rigid());
//   - one controllability flag, stored as "controllable" by the framework's vehicles and as "canControl"
//     by the ramp car: no drive forces while it is false;
//   - speed readings: km/h (SpeedKmh, ForwardSpeedKmh), the display unit (currentSpeed) and mph for the
//     race (SpeedMph);
//   - the parts the framework's vehicles share: the gearbox, the engine and nitro sound, the nitro tank and
//     the slipstream (vehicles/VehicleParts.h), and the framework's shared driving routines below.
// The car and the motorbike add their wheels and what they do differently; the ramp car keeps its own
// driving model and uses the body, the flag, the readings and the shared tuning values.
//
// Unless a driver is set, the vehicle takes the first driver component on its own object when it
// starts, so a template that carries a driver drives with it.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"
#include "vehicles/Driver.h"
#include "vehicles/VehicleControls.h"
#include "vehicles/VehicleParts.h"

class Rigidbody;
class WheelCollider;
struct Collision;

namespace Brumo {
class Wheels;
}

class Vehicle : public Component {
public:
    // What a caller may truly depend on: the package car records no ghost, a motorbike scores no drifts and
    // leans a chassis of its own.
    enum class Kind { PackageCar, Car, Motorbike };
    // The framework's display unit; the ramp car reads km/h.
    enum class SpeedUnit { MPH, KPH };

    virtual Kind kind() const = 0;
    bool isMotorbike() const { return kind() == Kind::Motorbike; }
    // Whether the vehicle stands on a penalty surface (off the road) this frame; only the framework's car
    // tells its surfaces apart, every other vehicle answers false.
    virtual bool OnPenaltySurface() const { return false; }

    // ---- driver
    // Hands the vehicle to `driver` (nullptr: nobody drives). Takes effect at the next fixed step.
    void SetDriver(Driver* driver);
    Driver* driver() const;
    // The controls applied in the last fixed step, after clamping.
    const VehicleControls& controls() const { return controls_; }

    // ---- shared data. Units are the vehicle's: the framework's display unit (`_speedUnit`) for speeds and
    // N·m per wheel for torques; the ramp car: km/h, and its engine torque in total over the driven wheels.
    bool controllable = false;       // drive forces only while true
    SpeedUnit _speedUnit = SpeedUnit::MPH;
    float engineTorque = 800;        // at full input
    float brakeTorque = 2000;        // per braked wheel at full input
    float handbrakeTorque = 6000;    // per rear wheel at full handbrake (the motorbike has none)
    float maxSteerAngle = 30;        // degrees, the steering lock at rest
    float topSpeed = 150;            // raised while nitro burns (the ramp car: where its engine fades out)
    float maxReverseSpeed = 75;      // speed limit while reversing
    float boost = 100;               // forward force (N) while accelerating below the limit
    float brakeForce = 15000;        // backward force (N) while braking
    float downforce = 50;            // N per m/s (the ramp car: per (m/s)²)
    float antiRoll = 8000;           // anti-roll bar stiffness (N per unit of travel difference)
    float steerHelper = 0.8f;        // share of a yaw change turned into the velocity
    float traction = 0.5f;           // sideways grip bonus of the driven wheels
    float forwardSlipLimit = 0.4f;   // forward slip above which a wheel emits
    float sidewaySlipLimit = 0.35f;  // sideways slip above which a wheel emits
    Vec3 centerOfMass;               // local; applied at start
    Ref<GameObject> chassis;         // the visual body (the motorbike leans it; cameras look below it)
    Ref<GameObject> brakelightGroup;
    bool enableSlipstream = false, enableNitro = false;
    // Wheel set-up handed to each Wheels at start: mass (kg), spring (N/m), damper (N·s/m).
    float wheelMass = 50, suspensionSpring = 25000, suspensionDamper = 2000;

    // The wheel set-up's keys, in the framework vehicles' field lists.
    template <class V> void WheelSetupFields(V& v) {
        v("wheelMass", wheelMass);
        v("suspensionSpring", suspensionSpring);
        v("suspensionDamper", suspensionDamper);
    }

    // ---- the framework's shared parts
    Brumo::VehicleParts::Gearbox gears;
    Brumo::VehicleParts::EngineAudio audio;
    Brumo::VehicleParts::NitroTank nitro;
    Brumo::VehicleParts::Slipstream slipstream;

    // ---- state of the framework's vehicles
    float currentSpeed = 0;          // displayed speed, whole number, never negative
    float currentSteerAngle = 0;     // speed-reduced steering lock
    float speedLimit = 150;          // active speed limit
    float topspeedCache = 150;       // topSpeed at start
    bool reversing = false;          // braking at standstill turns into reverse drive
    bool drifting = false;           // the vehicle slides (drift scoring reads it)
    Vec3 velocityDir;                // velocity in the vehicle's own axes (z forwards)
    float currentRotation = 0;       // yaw at the previous physics step
    float motorInput = 0, brakeInput = 0, steerInput = 0, handbrakeInput = 0;
    bool usingNitro = false;
    std::vector<Ref<GameObject>> wheeltransformList;  // visual wheels, filled at start
    std::vector<Ref<WheelCollider>> wheelcolliderList;
    std::vector<Ref<Brumo::Wheels>> wheelsComponent;

    // ---- readings
    Rigidbody* rigid() const;                // the body on this object, looked up once
    virtual float SpeedKmh() const;          // never negative
    virtual float ForwardSpeedKmh() const;   // along the vehicle's nose, negative backwards
    virtual float SpeedMph() const;          // speed records and speed traps
    virtual float TopSpeedKmh() const;
    float SpeedFactor() const;               // metres per second to the display unit
    bool nitroBurning() const { return nitro.burning; }

    // The drift race's set-up, asked of every racer's vehicle when the race hands out control; only the
    // framework's car changes anything.
    virtual void ApplyDriftSetup() {}

    // The active player vehicle of a ramp level: the live package car that was given control last, else the
    // one enabled last (the later one in creation order when two did so in the same frame); null when none.
    static Vehicle* ActivePlayerVehicle();

    // ---- the framework's shared routines, public so that tests and tools can run one alone. Start and
    // FixedUpdate are the framework vehicles' (the ramp car has its own).
    void Start() override;
    // The framework step in the engine's three parts (Component::FixedStepBegin): the driver's poll on
    // the main thread (unless the driver may be polled beside others), the drive, limiter, downforce and
    // steadying on a worker, then the brake lights, nitro sound and flames that step decided.
    void FixedUpdate() override;
    bool FixedStepBegin() override;
    void FixedStepWork() override;
    void FixedStepEnd() override;
    // Gears with the wheel that counts (GearWheel), then the engine sound.
    void ShiftGears();
    void SetupGears();
    void SetupAudio();
    void SetupMisc();
    float CalculateSpeed() const;
    void EngineSound();
    void ApplyDownforce();
    void SpeedLimiter();
    // With every wheel on the ground, turns the velocity by the kind's share (SteerHelpShare) of
    // steerHelper times the yaw change since the last step (under 10 degrees), and remembers the yaw.
    void SteerHelper();
    Vec3 CalculateVelocityDirection() const;
    void Slipstream();
    void Nitro();
    void OnCollisionEnter(const Collision& collision) override;

protected:
    // This step's controls from the driver. Call once at the top of the vehicle's FixedUpdate.
    const VehicleControls& PollDriver();
    // The framework's physics step: the driver's controls into the input fields (then nothing more until
    // the vehicle has started, nor without a body), the kind's drive while controllable, the speed
    // limiter, downforce, the kind's steadying (anti-roll bars, the bike's upright body), and last the
    // velocity in the vehicle's own axes.
    void FrameworkStep();
    virtual const WheelCollider* GearWheel() const { return nullptr; }
    virtual void Propel() {}
    virtual void Steady() {}
    // Polls the driver into the input fields; false until the vehicle has started and while it has no
    // body.
    bool TakeInputs();
    // Start-up of the framework's vehicles: the body, the kind's wheels, gears, audio and the rest.
    void StartFramework();
    // The body's centre of mass and drag; logs "<component> on "<name>" has no Rigidbody; it cannot move"
    // and returns null without one.
    Rigidbody* SetupBody(const char* component);
    // Sets up the Wheels of every collider in wheelcolliderList (adding one where missing).
    void SetupWheelList();
    // The shared steps of a framework vehicle's drive: the foot brake's force, coasting and brake lights,
    // reverse or forward limit, the boost with slipstream and nitro.
    void BrakeForce();
    void CoastAndBrakeLights();  // coasting now, the brake lights at the end of the step
    void SelectReverse();
    void Accelerate();
    // The share of steerHelper the kind turns into its velocity (the car: half).
    virtual float SteerHelpShare() const { return 1.0f; }
    // A framework vehicle's wheel i of wheelcolliderList: driven by the engine? And may the limiter cut
    // the engine at all?
    virtual bool DrivenWheel(size_t) const { return false; }
    virtual bool HasDrive() const { return true; }
    virtual void SetupRigidbody() {}
    virtual void SetupWheels() {}
    WheelCollider* wheelAt(size_t i) const;

    // Ramp-car bookkeeping for ActivePlayerVehicle: note when control was given.
    void NoteControl();
    uint64_t controlFrame_ = 0;  // frame (from 1) in which this vehicle was last seen taking control; 0 never
    uint64_t enableFrame_ = 0;   // frame (from 1) in which it was last enabled
    bool hadControl_ = false;
    bool started_ = false;
    // What this step's work left for FixedStepEnd, and whether the driver is polled in the work.
    bool stepReady_ = false, pollInWork_ = false, brakeLightsDue_ = false, nitroDue_ = false;
    float nitroDt_ = 0;

private:
    // The template's own driver is looked up on first use, so that it is found however the components
    // of the object were ordered.
    mutable Ref<Driver> driver_;
    mutable bool driverChosen_ = false;
    VehicleControls controls_;
    mutable Ref<Rigidbody> rigid_;
};
RL_ENUM_NAMES(Vehicle::SpeedUnit, "MPH", "KPH");
