/*
 * Carries a body component's calls over to its Bullet body. Setters turn away non-finite values
 * before anything is stored. Calls that need the live body fetch it through Live or LiveDynamic,
 * which apply pending structure changes first, so a change of centre of mass is seen by the next
 * call that reads or pushes the body. Teleports write the transform and the body together, while
 * MovePosition and MoveRotation store a target in the record for the world to use. Without a live
 * body, reads fall back to zero or to the component's own values.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>
#include <mutex>
#include <set>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

RL_COMPONENT(Rigidbody, "Rigidbody");

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// A NaN or infinite value would poison the whole simulation: refused, with one warning per body.
bool Refuse(const Rigidbody* rb, const char* what) {
    // Vehicles push their bodies from the worker threads too.
    static std::mutex mutex;
    // Keyed by component, not by call: once a body has been warned about SetVelocity, a bad
    // AddForce on it is ignored silently.
    static std::set<const Object*> warned;
    std::lock_guard<std::mutex> lock(mutex);
    if (warned.insert(rb).second)
        Log::Warning("Rigidbody on \"{}\": {} with a value that is not finite was ignored", rb->gameObject()->name, what);
    // True in every case, so that callers can write "!Finite(v) && Refuse(...)" as one condition
    // and return.
    return true;
}

// The Bullet body behind a live component, with pending structure changes applied first.
btRigidBody* Live(const Rigidbody* rb) {
    BodyRec* b = rb->physicsRecord();
    if (!b) return nullptr;
    if (b->dirty || !b->inWorld) b->world->Flush();
    // Read again because the flush may have changed the record; a body still outside the world
    // afterwards counts as not live.
    b = rb->physicsRecord();
    return b && b->inWorld ? b->body.get() : nullptr;
}

// Null for kinematic bodies, so velocity and force calls on them do nothing. A non-null result
// also means the record exists.
btRigidBody* LiveDynamic(const Rigidbody* rb) {
    btRigidBody* b = Live(rb);
    return b && !rb->physicsRecord()->kinematic ? b : nullptr;
}

}  // namespace

void Rigidbody::OnEnable() { WorldImpl().AddBody(this); }

void Rigidbody::OnDisable() {
    // Looks the world up without insisting on one: if it is already gone there is nothing to
    // remove.
    if (auto* w = FindWorldImpl()) w->RemoveBody(this);
}

Vec3 Rigidbody::position() const { return transform()->position(); }
Quat Rigidbody::rotation() const { return transform()->rotation(); }

void Rigidbody::SetPosition(const Vec3& p) {
    if (!Finite(p) && Refuse(this, "SetPosition")) return;
    // Written before the parallel check below, since the refused path relies on the transform
    // already holding the new place.
    transform()->SetPosition(p);
    // From a vehicle's step on a worker: the next physics step takes the body there (moved by code).
    if (rec_ && rec_->world->RefusedInParallel("teleporting a body")) return;
    if (btRigidBody* b = Live(this)) {
        Transform* t = transform();
        b->setWorldTransform(rec_->ObjectToBody(t->position(), t->rotation()));
        // Bullet keeps a second pose for interpolation; left behind, it would still describe the
        // place before the jump.
        b->setInterpolationWorldTransform(b->getWorldTransform());
        rec_->world->world->updateSingleAabb(b);
        // Ray grids work on copied boxes, so the world has to hear that this body's box changed
        // outside a step.
        rec_->world->LeavesMoved();
        rec_->writtenPos = t->position();
        rec_->writtenRot = t->rotation();
    }
}

void Rigidbody::SetRotation(const Quat& r) {
    if (!Finite(r) && Refuse(this, "SetRotation")) return;
    transform()->SetRotation(r);
    // Setting the position to itself runs the teleport path, which pushes the new rotation along
    // with it.
    SetPosition(transform()->position());
}

void Rigidbody::MovePosition(const Vec3& p) {
    if (!Finite(p) && Refuse(this, "MovePosition")) return;
    if (!rec_) {
        transform()->SetPosition(p);
        return;
    }
    // Nothing moves yet, and a second call before the target is used replaces the first.
    rec_->hasMovePos = true;
    rec_->movePos = p;
}

void Rigidbody::MoveRotation(const Quat& r) {
    if (!Finite(r) && Refuse(this, "MoveRotation")) return;
    if (!rec_) {
        transform()->SetRotation(r);
        return;
    }
    rec_->hasMoveRot = true;
    rec_->moveRot = r.Normalized();
}

Vec3 Rigidbody::velocity() const {
    btRigidBody* b = Live(this);
    return b ? FromBt(b->getLinearVelocity()) : Vec3{};
}

void Rigidbody::SetVelocity(const Vec3& v) {
    if (!Finite(v) && Refuse(this, "SetVelocity")) return;
    // The linear factor works per axis: (3, 4, 5) with a factor of (1, 0, 1) becomes (3, 0, 5).
    if (btRigidBody* b = LiveDynamic(this)) b->setLinearVelocity(ToBt(v) * b->getLinearFactor());
}

Vec3 Rigidbody::angularVelocity() const {
    btRigidBody* b = Live(this);
    return b ? FromBt(b->getAngularVelocity()) : Vec3{};
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    if (!Finite(w) && Refuse(this, "SetAngularVelocity")) return;
    if (btRigidBody* b = LiveDynamic(this)) {
        // Freezes apply to the body's own axes, so the spin is turned into body space, cleared
        // there and turned back. With the body yawed 90 degrees, freezeRotationX removes spin
        // about a world Z line.
        Vec3 local = rotation().Inverse() * w;
        if (constraints.freezeRotationX) local.x = 0;
        if (constraints.freezeRotationY) local.y = 0;
        if (constraints.freezeRotationZ) local.z = 0;
        b->setAngularVelocity(ToBt(rotation() * local));
    }
}

Vec3 Rigidbody::localVelocity() const { return rotation().Inverse() * velocity(); }
void Rigidbody::SetLocalVelocity(const Vec3& v) { SetVelocity(rotation() * v); }
Vec3 Rigidbody::localAngularVelocity() const { return rotation().Inverse() * angularVelocity(); }
void Rigidbody::SetLocalAngularVelocity(const Vec3& w) { SetAngularVelocity(rotation() * w); }

Vec3 Rigidbody::GetPointVelocity(const Vec3& worldPoint) const {
    btRigidBody* b = Live(this);
    if (!b) return {};
    // Bullet wants the offset from the centre of mass in world axes and returns v + w x r: at rest
    // but spinning at (0, 2, 0), a point at offset (0, 0, 3) moves at (6, 0, 0).
    return FromBt(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getCenterOfMassPosition()));
}

Vec3 Rigidbody::GetRelativePointVelocity(const Vec3& localPoint) const {
    return GetPointVelocity(transform()->TransformPoint(localPoint));
}

Vec3 Rigidbody::centerOfMass() const {
    if (rec_) {
        // Called for its flush alone, so that the centre read next is up to date; the record is
        // checked again afterwards.
        Live(this);
        if (rec_) return rec_->com;
    }
    return centerOfMass_.automatic ? Vec3{} : centerOfMass_.value;
}

void Rigidbody::SetCenterOfMass(const Vec3& local) {
    if (!Finite(local) && Refuse(this, "SetCenterOfMass")) return;
    centerOfMass_ = {false, local};
    if (rec_) {
        // Both flags are set, on the record and on the world; the change itself waits for the next
        // flush.
        rec_->dirty = true;
        rec_->world->structureDirty = true;
    }
}

void Rigidbody::ResetCenterOfMass() {
    centerOfMass_ = {};
    if (rec_) {
        rec_->dirty = true;
        rec_->world->structureDirty = true;
    }
}

// Applies rotation and position but no scale, so the local centre is taken in unscaled units.
Vec3 Rigidbody::worldCenterOfMass() const { return position() + rotation() * centerOfMass(); }

Vec3 Rigidbody::inertiaTensor() const {
    if (!Live(this)) return {};
    // Stored per kilogram and scaled on reading: (0.5, 1, 0.5) at a mass of 1200 gives (600, 1200,
    // 600).
    return FromBt(rec_->inertiaPerKg) * mass;
}

void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    if (!Finite(f) && Refuse(this, "AddForce")) return;
    btRigidBody* b = LiveDynamic(this);
    if (!b) return;
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(ToBt(f)); break;
        // Multiplying by the mass cancels Bullet's division: 2 m/s² on 1000 kg is applied as 2000
        // N. Forces add up until the step, whereas impulses change the velocity at once.
        case ForceMode::Acceleration: b->applyCentralForce(ToBt(f) * (1.0f / b->getInvMass())); break;
        case ForceMode::Impulse: b->applyCentralImpulse(ToBt(f)); break;
        case ForceMode::VelocityChange:
            // Setting a velocity directly bypasses the linear factor that Bullet applies to forces
            // and impulses, so it is applied here.
            b->setLinearVelocity(b->getLinearVelocity() + ToBt(f) * b->getLinearFactor());
            break;
    }
}

void Rigidbody::AddRelativeForce(const Vec3& localF, ForceMode mode) { AddForce(rotation() * localF, mode); }

void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
    if ((!Finite(f) || !Finite(worldPoint)) && Refuse(this, "AddForceAtPosition")) return;
    btRigidBody* b = LiveDynamic(this);
    if (!b) return;
    btVector3 rel = ToBt(worldPoint) - b->getCenterOfMassPosition();
    // Makes the linear effect independent of mass; the spin still depends on the lever arm and the
    // body's inertia.
    float m = 1.0f / b->getInvMass();
    switch (mode) {
        case ForceMode::Force: b->applyForce(ToBt(f), rel); break;
        case ForceMode::Acceleration: b->applyForce(ToBt(f) * m, rel); break;
        case ForceMode::Impulse: b->applyImpulse(ToBt(f), rel); break;
        case ForceMode::VelocityChange: b->applyImpulse(ToBt(f) * m, rel); break;
    }
}

void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
    if (!Finite(t) && Refuse(this, "AddTorque")) return;
    btRigidBody* b = LiveDynamic(this);
    if (!b) return;
    auto inertiaTimes = [b](const btVector3& a) {
        // I·a in world axes: rotate into the body, scale by the principal moments, rotate back.
        const btMatrix3x3& basis = b->getWorldTransform().getBasis();
        btVector3 inv = b->getInvInertiaDiagLocal();
        btVector3 local = basis.transpose() * a;
        // A zero inverse moment marks an axis that cannot turn and yields 0 instead of a division
        // by zero: (1, 1, 1) with inverses (0.5, 0, 0.25) gives (2, 0, 4).
        btVector3 scaled(inv.x() > 0 ? local.x() / inv.x() : 0, inv.y() > 0 ? local.y() / inv.y() : 0,
                         inv.z() > 0 ? local.z() / inv.z() : 0);
        return basis * scaled;
    };
    switch (mode) {
        case ForceMode::Force: b->applyTorque(ToBt(t)); break;
        // Bullet multiplies torque by the inverse inertia, so multiplying by the inertia first
        // leaves the requested angular acceleration.
        case ForceMode::Acceleration: b->applyTorque(inertiaTimes(ToBt(t))); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(ToBt(t)); break;
        case ForceMode::VelocityChange: b->applyTorqueImpulse(inertiaTimes(ToBt(t))); break;
    }
}

void Rigidbody::AddRelativeTorque(const Vec3& localT, ForceMode mode) { AddTorque(rotation() * localT, mode); }
