#pragma once
// A simulated body. It sits on the root of what it moves; every non-trigger collider on its object and
// below it (down to a child that has a Rigidbody of its own) forms its shape. The physics world writes the
// body's pose back to the object's transform after every physics step (no interpolation between steps:
// what is drawn is the pose of the last step). Moving the transform from code teleports the body at the
// next step; the velocity is kept.
//
// Units: metres, kilograms, seconds; angular velocities in radians per second, torques in N·m. Vectors are
// in world axes unless the name says local.
//
// The plain fields below may be changed at any time; the world applies them at the next step.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"

namespace physics_detail {
struct BodyRec;
}

enum class ForceMode {
    Force,           // N, spread over the step
    Acceleration,    // m/s², spread over the step, independent of mass
    Impulse,         // N·s, applied at once
    VelocityChange,  // m/s, applied at once, independent of mass
};
RL_ENUM_NAMES(ForceMode, "Force", "Acceleration", "Impulse", "VelocityChange");

// Frozen axes. Positions are frozen along world axes, rotations about the body's own axes.
struct RigidbodyConstraints {
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
    template <class V> void Fields(V& v) {
        v("freezePositionX", freezePositionX);
        v("freezePositionY", freezePositionY);
        v("freezePositionZ", freezePositionZ);
        v("freezeRotationX", freezeRotationX);
        v("freezeRotationY", freezeRotationY);
        v("freezeRotationZ", freezeRotationZ);
    }
    bool operator==(const RigidbodyConstraints&) const = default;
};

// A centre of mass given in data ([x, y, z]) or automatic (null / absent).
struct CenterOfMassField {
    bool automatic = true;
    Vec3 value;
};
template <>
struct Codec<CenterOfMassField> {
    static void Load(const nlohmann::json& j, CenterOfMassField& v, LoadContext& ctx) {
        if (j.is_null()) {
            v = {};
            return;
        }
        Codec<Vec3>::Load(j, v.value, ctx);
        v.automatic = false;
    }
    static nlohmann::json Save(const CenterOfMassField& v, SaveContext& ctx) {
        return v.automatic ? nlohmann::json() : Codec<Vec3>::Save(v.value, ctx);
    }
    static void Copy(const CenterOfMassField& s, CenterOfMassField& d, CopyContext&) { d = s; }
};

class Rigidbody : public Component {
public:
    float mass = 1.0f;               // kg, > 0
    float drag = 0.0f;               // linear damping per second: v *= 1 / (1 + drag * dt) each step
    float angularDrag = 0.05f;       // the same for the angular velocity
    bool useGravity = true;
    bool isKinematic = false;        // moved by code only (MovePosition or the transform), pushes others
    float maxAngularVelocity = 7.0f; // rad/s cap on the angular speed
    RigidbodyConstraints constraints;

    template <class V> void Fields(V& v) {
        v("mass", mass);
        v("drag", drag);
        v("angularDrag", angularDrag);
        v("useGravity", useGravity);
        v("isKinematic", isKinematic);
        v("maxAngularVelocity", maxAngularVelocity);
        v("constraints", constraints);
        v("centerOfMass", centerOfMass_);
    }

    // Pose of the object the body moves (not of its centre of mass).
    Vec3 position() const;
    Quat rotation() const;
    // Teleports body and transform at once.
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& r);
    // Kinematic bodies: reach this pose at the end of the next step, pushing what is in the way (an
    // interpolated move). Dynamic bodies: the same as SetPosition / SetRotation.
    void MovePosition(const Vec3& p);
    void MoveRotation(const Quat& r);

    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& w);
    Vec3 localVelocity() const;          // velocity in the body's own axes
    void SetLocalVelocity(const Vec3& v);
    Vec3 localAngularVelocity() const;
    void SetLocalAngularVelocity(const Vec3& w);
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;
    Vec3 GetRelativePointVelocity(const Vec3& localPoint) const;

    // Centre of mass in the object's local axes (unscaled). Automatic (the volume centroid of the
    // colliders) until set.
    Vec3 centerOfMass() const;
    void SetCenterOfMass(const Vec3& local);
    void ResetCenterOfMass();
    Vec3 worldCenterOfMass() const;
    Vec3 inertiaTensor() const;          // principal moments in the body's axes (kg·m²)

    void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vec3& localF, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vec3& localT, ForceMode mode = ForceMode::Force);

    void OnEnable() override;
    void OnDisable() override;

    physics_detail::BodyRec* physicsRecord() const { return rec_; }  // used inside platform/physics

private:
    friend struct physics_detail::BodyRec;
    friend class PhysicsWorld;
    CenterOfMassField centerOfMass_;
    physics_detail::BodyRec* rec_ = nullptr;
};
