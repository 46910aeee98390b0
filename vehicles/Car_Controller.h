#pragma once
// The racing framework's four-wheeled car: a Rigidbody on the root, four WheelColliders (each with its
// Wheels) on child objects, and this controller driving them from its five input fields, which are filled
// from the vehicle's one driver at the top of every physics step (nothing else writes them). What it
// shares with the motorbike (body, speed, gears, audio, nitro, slipstream, the shared steps of driving)
// is Vehicle's; this class adds the four wheels, the driven axle, the handbrake, the anti-roll bars and
// turning torque, the steering wheel, the drift set-up and the penalty surface.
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

class WheelCollider;

namespace Brumo {

class Car_Controller : public Vehicle {
public:
    enum class Propulsion { RWD, FWD };
    using SpeedUnit = Vehicle::SpeedUnit;

    // The car's step touches only its own body, wheels and fields: it may run beside the others'.
    Car_Controller() { splitsFixedStep_ = true; }

    Propulsion _propulsion = Propulsion::RWD;
    Ref<GameObject> FL_Wheel, FR_Wheel, RL_Wheel, RR_Wheel;  // visual wheels
    Ref<WheelCollider> FL_WheelCollider, FR_WheelCollider, RL_WheelCollider, RR_WheelCollider;
    bool onPenaltySurface = false;  // the rear-right wheel is on a penalty surface
    Ref<GameObject> steeringWheel;  // the visual steering wheel in the cockpit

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
        v("handbrakeTourque", handbrakeTorque);
        v("maxSteerAngle", maxSteerAngle);
        v("topSpeed", topSpeed);
        v("boost", boost);
        v("maxReverseSpeed", maxReverseSpeed);
        v("brakeForce", brakeForce);
        v("numberOfGears", gears.numberOfGears);
        v("centerOfMass", centerOfMass);
        v("antiRollAmount", antiRoll);
        v("downforce", downforce);
        v("steerHelper", steerHelper);
        v("traction", traction);
        v("forwardSlipLimit", forwardSlipLimit);
        v("sidewaySlipLimit", sidewaySlipLimit);
        audio.Fields(v);
        v("controllable", controllable);
        v("enableSlipstream", enableSlipstream);
        v("enableNitro", enableNitro);
        v("brakelightGroup", brakelightGroup);
        v("steeringWheel", steeringWheel);
        slipstream.Fields(v);
        nitro.Fields(v);
        WheelSetupFields(v);
    }

    Kind kind() const override { return Kind::Car; }

    // The drift race's set-up: no steering help, no traction bonus, rear-wheel drive (a front-wheel
    // drive car says so once). The race asks it of the vehicle when a drift race hands out control.
    void ApplyDriftSetup() override;

    void Update() override;

    // The car's own routines, public so that tests and tools can run one alone (the shared ones are
    // Vehicle's).
    void SetupRigidbody() override;
    void SetupWheels() override;
    void WheelAllignment();
    void WheelSpin();
    void DriftController();
    bool OnPenaltySurface() const override { return onPenaltySurface; }
    bool CheckForPenalty() const;
    void Drive();
    void StabilizerBars();
    void Brake();
    void Traction();

    float lastYawTorque() const { return lastYawTorque_; }  // the turning torque of the last step (N·m)
    // The anti-roll force of the last step on the front (0) and rear (1) axle (N; > 0 pushes the left
    // wheel down and the right one up).
    float antiRollForce(int axle) const { return antiRollForce_[axle == 0 ? 0 : 1]; }

private:
    WheelCollider* wheel(int i) const;  // 0 FL, 1 FR, 2 RL, 3 RR; null when absent
    float AntiRoll(WheelCollider* left, WheelCollider* right);
    bool drivenWheel(int i) const;
    // The front-left wheel's turning says whether the car drives forwards.
    const WheelCollider* GearWheel() const override { return FL_WheelCollider.get(); }
    void Propel() override { Drive(); }
    float SteerHelpShare() const override { return 0.5f; }  // half of steerHelper
    void Steady() override { StabilizerBars(); }
    bool DrivenWheel(size_t i) const override { return drivenWheel(static_cast<int>(i)); }
    bool HasDrive() const override { return _propulsion == Propulsion::RWD || _propulsion == Propulsion::FWD; }
    bool driftSetupDone_ = false;
    float lastYawTorque_ = 0;
    float antiRollForce_[2] = {0, 0};
};

}  // namespace Brumo
RL_ENUM_NAMES(Brumo::Car_Controller::Propulsion, "RWD", "FWD");
