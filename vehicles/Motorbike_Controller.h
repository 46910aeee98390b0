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

class WheelCollider;

namespace Brumo {

class Motorbike_Controller : public Vehicle {
public:
    using SpeedUnit = Vehicle::SpeedUnit;

    Motorbike_Controller();

    Ref<GameObject> frontWheelTransform, rearWheelTransform;  // visual wheels
    Ref<WheelCollider> frontWheelCollider, rearWheelCollider;
    float leanAmount = 60;       // degrees of lean per rad/s of yaw rate
    float maxLeanAngle = 40;
    float leanDamping = 2.5f;    // lean follow rate (1/s)
    float lean = 0;              // current chassis lean (degrees, + = the chassis' z rotation)
    Ref<GameObject> handlebars;
    bool leanSuspended = false;  // set while a replay or ghost poses the chassis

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
        v("numberOfGears", gears.numberOfGears);
        v("centerOfMass", centerOfMass);
        v("downforce", downforce);
        v("leanAmount", leanAmount);
        v("maxLeanAngle", maxLeanAngle);
        v("leanDamping", leanDamping);
        v("steerHelper", steerHelper);
        v("traction", traction);
        audio.Fields(v);
        v("controllable", controllable);
        v("enableSlipstream", enableSlipstream);
        v("enableNitro", enableNitro);
        v("chassis", chassis);
        v("handlebars", handlebars);
        v("brakelightGroup", brakelightGroup);
        slipstream.Fields(v);
        nitro.Fields(v);
        WheelSetupFields(v);
    }

    Kind kind() const override { return Kind::Motorbike; }

    void Update() override;

    // The motorbike's own routines (the shared ones are Vehicle's).
    void SetupRigidbody() override;
    void SetupWheels() override;
    void WheelSpin();
    void WheelAllignment();
    void Ride();
    void LeanChassis();
    void Brake();
    void Traction();

private:
    // The driven rear wheel's turning says whether the bike rides forwards.
    const WheelCollider* GearWheel() const override { return rearWheelCollider.get(); }
    void Propel() override { Ride(); }
    void Steady() override { LeanChassis(); }
    bool DrivenWheel(size_t i) const override { return i == 1; }  // the rear wheel
    float spin_[2] = {0, 0};  // visual wheel spin angles (degrees)
};

}  // namespace Brumo
