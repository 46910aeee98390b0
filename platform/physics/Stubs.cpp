// Temporary bodies of the physics API so that the game links while the world is being built.
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

RL_COMPONENT(Rigidbody, "Rigidbody");
RL_COMPONENT(BoxCollider, "BoxCollider");
RL_COMPONENT(SphereCollider, "SphereCollider");
RL_COMPONENT(CapsuleCollider, "CapsuleCollider");
RL_COMPONENT(MeshCollider, "MeshCollider");
RL_COMPONENT(TerrainCollider, "TerrainCollider");
RL_COMPONENT(WheelCollider, "WheelCollider");

// Empty, but it has to be a complete type before the constructor creates one and the destructor
// deletes it.
struct PhysicsWorld::Impl {};
PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
// Needs a current engine, as the pointer is used unchecked, and adds the system on first use. Find
// below copes without an engine and adds nothing.
PhysicsWorld& PhysicsWorld::Get() { return *Engine::current()->GetOrAddSystem<PhysicsWorld>(); }
PhysicsWorld* PhysicsWorld::Find() { return Engine::current() ? Engine::current()->GetSystem<PhysicsWorld>() : nullptr; }
// Steps have no effect, so bodies stay where code puts them: no gravity, no contacts.
void PhysicsWorld::PhysicsStep(float) {}
void PhysicsWorld::LayerChanged(GameObject&) {}
PhysicsWorld::Stats PhysicsWorld::stats() const { return {}; }

// Null even when a Rigidbody sits on the same object, so callers must handle a collider without a
// body.
Rigidbody* Collider::attachedRigidbody() const { return nullptr; }
// The box shrinks to a single point, the object's position, with zero size whatever the collider's
// shape.
void Collider::GetWorldBounds(Vec3& a, Vec3& b) const { a = b = transform()->position(); }
void Collider::Refresh() {}
void Collider::OnEnable() {}
void Collider::OnDisable() {}
float TerrainData::GetHeight(int, int) const { return 0; }
float TerrainData::GetInterpolatedHeight(float, float) const { return 0; }
float TerrainData::GetAlphamap(int, int, int) const { return 0; }
// Reports no usable data, in line with the zero heights above.
bool TerrainData::valid() const { return false; }
float TerrainCollider::SampleHeight(const Vec3&) const { return 0; }
TerrainCollider* TerrainCollider::activeTerrain() { return nullptr; }

Vec3 Rigidbody::position() const { return transform()->position(); }
Quat Rigidbody::rotation() const { return transform()->rotation(); }
void Rigidbody::SetPosition(const Vec3& p) { transform()->SetPosition(p); }
void Rigidbody::SetRotation(const Quat& r) { transform()->SetRotation(r); }
// Takes effect at once through the transform, with no wait for a step and no pushing of what is in
// the way.
void Rigidbody::MovePosition(const Vec3& p) { SetPosition(p); }
void Rigidbody::MoveRotation(const Quat& r) { SetRotation(r); }
Vec3 Rigidbody::velocity() const { return {}; }
// The value is dropped: velocity() gives zero even straight after a call to this.
void Rigidbody::SetVelocity(const Vec3&) {}
Vec3 Rigidbody::angularVelocity() const { return {}; }
void Rigidbody::SetAngularVelocity(const Vec3&) {}
Vec3 Rigidbody::localVelocity() const { return {}; }
void Rigidbody::SetLocalVelocity(const Vec3&) {}
Vec3 Rigidbody::localAngularVelocity() const { return {}; }
void Rigidbody::SetLocalAngularVelocity(const Vec3&) {}
Vec3 Rigidbody::GetPointVelocity(const Vec3&) const { return {}; }
Vec3 Rigidbody::GetRelativePointVelocity(const Vec3&) const { return {}; }
// Set values are really kept, in the field that Fields lists as "centerOfMass", so they can be
// read back and saved.
Vec3 Rigidbody::centerOfMass() const { return centerOfMass_.value; }
void Rigidbody::SetCenterOfMass(const Vec3& c) { centerOfMass_ = {false, c}; }
void Rigidbody::ResetCenterOfMass() { centerOfMass_ = {}; }
// Maps the point through the object's whole transform.
Vec3 Rigidbody::worldCenterOfMass() const { return transform()->TransformPoint(centerOfMass()); }
// A constant that ignores mass and colliders; being non-zero, it can be divided by.
Vec3 Rigidbody::inertiaTensor() const { return {1, 1, 1}; }
void Rigidbody::AddForce(const Vec3&, ForceMode) {}
void Rigidbody::AddRelativeForce(const Vec3&, ForceMode) {}
void Rigidbody::AddForceAtPosition(const Vec3&, const Vec3&, ForceMode) {}
void Rigidbody::AddTorque(const Vec3&, ForceMode) {}
void Rigidbody::AddRelativeTorque(const Vec3&, ForceMode) {}
// Neither call registers the body anywhere or touches rec_.
void Rigidbody::OnEnable() {}
void Rigidbody::OnDisable() {}

float WheelFrictionCurve::Evaluate(float) const { return 0; }
// The hit is left as the caller passed it, so it must not be read after false.
bool WheelCollider::GetGroundHit(WheelHit&) const { return false; }
// The object's own pose, with no suspension travel, steering or spin added.
void WheelCollider::GetWorldPose(Vec3& p, Quat& r) const { p = transform()->position(); r = transform()->rotation(); }
// Unlike the Collider version, this does search the hierarchy, so a wheel can find its vehicle's
// body.
Rigidbody* WheelCollider::attachedRigidbody() const { return GetComponentInParent<Rigidbody>(); }
void WheelCollider::OnEnable() {}
void WheelCollider::OnDisable() {}

namespace Physics {
// Every query in this group reports a miss: false with the hit untouched, or an empty list.
bool Raycast(const Vec3&, const Vec3&, RaycastHit&, float, uint32_t, QueryTriggerInteraction, const Rigidbody*) { return false; }
bool Raycast(const Vec3&, const Vec3&, float, uint32_t, QueryTriggerInteraction, const Rigidbody*) { return false; }
std::vector<RaycastHit> RaycastAll(const Vec3&, const Vec3&, float, uint32_t, QueryTriggerInteraction, const Rigidbody*) { return {}; }
bool Linecast(const Vec3&, const Vec3&, RaycastHit&, uint32_t, QueryTriggerInteraction, const Rigidbody*) { return false; }
bool SphereCast(const Vec3&, float, const Vec3&, RaycastHit&, float, uint32_t, QueryTriggerInteraction, const Rigidbody*) { return false; }
std::vector<Collider*> OverlapSphere(const Vec3&, float, uint32_t, QueryTriggerInteraction) { return {}; }
void IgnoreLayerCollision(int, int, bool) {}
// Pairs passed to IgnoreLayerCollision are not remembered; the full mask below agrees with this
// answer that no pair is ignored.
bool GetIgnoreLayerCollision(int, int) { return false; }
uint32_t GetLayerCollisionMask(int) { return Layers::All; }
void IgnoreCollision(Collider*, Collider*, bool) {}
// Fixed at 9.81 m/s² down the Y axis; SetGravity does not change what is read here.
Vec3 gravity() { return {0, -9.81f, 0}; }
void SetGravity(const Vec3&) {}
bool queriesHitTriggers() { return true; }
void SetQueriesHitTriggers(bool) {}
// Nothing to bring up to date, since poses here live in the transforms alone.
void SyncTransforms() {}
}  // namespace Physics
