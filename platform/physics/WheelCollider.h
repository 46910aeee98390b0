#pragma once
// A wheel: a ray cast along the suspension, a spring-damper that only pushes, a spinning wheel with its
// own inertia, and tyre grip from two slip curves. It sits on a child object of a car's Rigidbody; the
// object's position plus `center` is where the suspension is mounted, its up axis is the suspension axis
// and its forward axis is the rolling direction before steering. Slip definitions: docs/ARCHITECTURE.md.
//
// Inputs (motorTorque, brakeTorque, steerAngle) are read at every physics step; write them in FixedUpdate.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"

class Collider;
class Rigidbody;
namespace physics_detail {
struct WheelRec;
}

// Tyre force against slip: rises from 0 to (extremumSlip, extremumValue), falls to
// (asymptoteSlip, asymptoteValue) and stays there. The force is value × stiffness × normal load.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;
    template <class V> void Fields(V& v) {
        v("extremumSlip", extremumSlip);
        v("extremumValue", extremumValue);
        v("asymptoteSlip", asymptoteSlip);
        v("asymptoteValue", asymptoteValue);
        v("stiffness", stiffness);
    }
    // The curve's value (without stiffness) at |slip|.
    float Evaluate(float slip) const;
};

struct JointSpring {
    float spring = 35000.0f;      // N/m
    float damper = 4500.0f;       // N·s/m
    float targetPosition = 0.5f;  // rest point along the travel: 0 = fully extended, 1 = fully compressed
    template <class V> void Fields(V& v) {
        v("spring", spring);
        v("damper", damper);
        v("targetPosition", targetPosition);
    }
};

// The ground contact of one step.
struct WheelHit {
    Vec3 point;              // where the tyre touches, world
    Vec3 normal;             // ground normal there
    Vec3 forwardDir;         // rolling direction along the ground (steering included)
    Vec3 sidewaysDir;        // to the right of forwardDir, along the ground
    float force = 0.0f;      // suspension force pushing the car up (N)
    float forwardSlip = 0.0f;   // > 0 when the tyre spins faster than the ground passes (driving)
    float sidewaysSlip = 0.0f;  // slip angle in radians, > 0 when the tyre slides towards its right
    Collider* collider = nullptr;  // what the wheel stands on
};

class WheelCollider : public Component {
public:
    Vec3 center;                       // suspension mount, local to the wheel's object
    float radius = 0.35f;
    float suspensionDistance = 0.3f;   // travel, fully compressed to fully extended
    JointSpring suspensionSpring;
    float mass = 20.0f;                // wheel mass; its inertia is mass × radius² / 2
    float wheelDampingRate = 0.25f;    // N·m·s of spin damping
    float forceAppPointDistance = 0.0f;  // grip forces act this far above the contact point, along the axis
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    LayerMask layerMask{~Layers::Mask(Layers::IgnoreRaycast)};  // what the wheel can stand on

    float motorTorque = 0.0f;  // N·m, positive drives forwards
    float brakeTorque = 0.0f;  // N·m, >= 0
    float steerAngle = 0.0f;   // degrees about the suspension axis, positive to the right

    template <class V> void Fields(V& v) {
        v("center", center);
        v("radius", radius);
        v("suspensionDistance", suspensionDistance);
        v("suspensionSpring", suspensionSpring);
        v("mass", mass);
        v("wheelDampingRate", wheelDampingRate);
        v("forceAppPointDistance", forceAppPointDistance);
        v("forwardFriction", forwardFriction);
        v("sidewaysFriction", sidewaysFriction);
        v("motorTorque", motorTorque);
        v("brakeTorque", brakeTorque);
        v("steerAngle", steerAngle);
        v("layerMask", layerMask);
    }

    bool isGrounded() const { return grounded_; }
    // The contact of the last step; false (and hit left untouched) when the wheel is in the air.
    bool GetGroundHit(WheelHit& hit) const;
    float rpm() const { return rpm_; }
    // Wheel centre and rotation (steering and spin included), world, after the last step. The step keeps
    // only what the pose is made of; the first read after it puts the pose together (most wheels of a
    // headless race are never read), with the same bits as if the step had done it. The read writes the
    // kept pose: a frame's read, on the main thread, not one from a vehicle's step on a worker.
    void GetWorldPose(Vec3& position, Quat& rotation) const;
    // Travel of the suspension: 0 fully compressed .. 1 fully extended (1 in the air).
    float suspensionTravel() const { return travel_; }
    // Load the suspension carries at rest would correspond to this mass (kg), from the last step.
    float sprungMass() const { return sprungMass_; }
    // The body this wheel pushes, or null when none is above it.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics_detail::WheelRec;
    friend class PhysicsWorld;
    physics_detail::WheelRec* rec_ = nullptr;
    bool grounded_ = false;
    WheelHit hit_;
    float rpm_ = 0.0f;
    float omega_ = 0.0f;      // spin, rad/s
    float spinAngle_ = 0.0f;  // degrees, for the pose
    float travel_ = 1.0f;
    float sprungMass_ = 0.0f;
    // What the last step left for the pose: the mount as the step read it, the suspension's drop, the
    // steering angle and the spin angle (degrees). `poseDue_` while the pose has not been made from them.
    struct PoseParts {
        Quat mountRot;
        Vec3 mountUp, mountPoint;
        float drop = 0, steer = 0, spin = 0;
    };
    PoseParts poseParts_;
    mutable bool poseDue_ = false;
    mutable Vec3 posePosition_;
    mutable Quat poseRotation_;
};
