#pragma once
// Scene queries and global physics settings, in the vocabulary game code uses:
//
//   RaycastHit hit;
//   if (Physics::Raycast(origin, forward, hit, 20.0f, Layers::All, QueryTriggerInteraction::Ignore, rigid))
//       if (hit.root->GetComponent<Statistics>()) ...
//
// Queries see the bodies where the last physics step left them (plus colliders enabled since).
#include <cstdint>
#include <vector>

#include "platform/core/Layers.h"
#include "platform/core/Math.h"

class Collider;
class Rigidbody;
class GameObject;
class Transform;

enum class QueryTriggerInteraction {
    UseGlobal,  // Physics::queriesHitTriggers decides
    Ignore,     // trigger colliders are invisible to the query
    Collide,    // trigger colliders are hit like solid ones
};

struct RaycastHit {
    Collider* collider = nullptr;    // the collider hit
    Rigidbody* rigidbody = nullptr;  // the body carrying it, null for a static collider
    GameObject* gameObject = nullptr;  // the collider's object (may be a child of the body)
    GameObject* root = nullptr;        // the top of that object's hierarchy
    Transform* transform = nullptr;    // the body's transform, or the collider's for a static one
    Vec3 point;
    Vec3 normal;                       // unit surface normal at the point
    float distance = 0.0f;             // from the ray origin
};

namespace Physics {
// Everything but "Ignore Raycast".
constexpr uint32_t DefaultRaycastLayers = ~Layers::Mask(Layers::IgnoreRaycast);
constexpr float kMaxRayDistance = 100000.0f;  // an unbounded ray is cast this far

// The closest hit along the ray. `ignore` skips every collider of that body (the caster's own, triggers
// included); `direction` need not be unit length. Colliders on layers outside `layerMask` are skipped.
bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = kMaxRayDistance,
             uint32_t layerMask = DefaultRaycastLayers,
             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
             const Rigidbody* ignore = nullptr);
bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kMaxRayDistance,
             uint32_t layerMask = DefaultRaycastLayers,
             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
             const Rigidbody* ignore = nullptr);
// Every hit along the ray, nearest first.
std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                   float maxDistance = kMaxRayDistance, uint32_t layerMask = DefaultRaycastLayers,
                                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                                   const Rigidbody* ignore = nullptr);
// False when no Raycast along this ray can hit a collider of a body other than `ignore`: the ray crosses
// none of their broadphase boxes. A cheap test for callers that only care about bodies (other vehicles).
bool RayNearBody(const Vec3& origin, const Vec3& direction, float maxDistance = kMaxRayDistance,
                 const Rigidbody* ignore = nullptr);
// A ray from `start` to `end`.
bool Linecast(const Vec3& start, const Vec3& end, RaycastHit& hit, uint32_t layerMask = DefaultRaycastLayers,
              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
              const Rigidbody* ignore = nullptr);
// A sphere swept along the ray; hit.point is where it touches, hit.distance how far its centre travelled.
bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                float maxDistance = kMaxRayDistance, uint32_t layerMask = DefaultRaycastLayers,
                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                const Rigidbody* ignore = nullptr);
// Colliders whose shape overlaps the sphere, in the order they were enabled.
std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = Layers::All,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

// The layer collision matrix. Changes take effect at once, for contacts already touching too.
// Defaults: every pair collides except "IgnoreCollision" with "Default", "TransparentFX", "Ignore Raycast"
// and itself (a racer on "IgnoreCollision" passes through cars but still stands on "Ground" and the rest).
void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
bool GetIgnoreLayerCollision(int layerA, int layerB);
// The layers a collider on `layer` collides with.
uint32_t GetLayerCollisionMask(int layer);

// Two colliders that must never touch each other (e.g. a ghost copy and its original).
void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);

Vec3 gravity();
void SetGravity(const Vec3& g);
// Whether queries with UseGlobal hit triggers (true by default).
bool queriesHitTriggers();
void SetQueriesHitTriggers(bool hit);

// Brings bodies in line with transforms moved by code since the last step (the step does this anyway).
void SyncTransforms();
}  // namespace Physics
