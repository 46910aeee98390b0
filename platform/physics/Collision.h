#pragma once
// What a collision callback is told about the other side of a contact (OnCollisionEnter/Stay/Exit).
#include <vector>

#include "platform/core/Math.h"

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    Vec3 point;                      // world position on the other collider's surface
    Vec3 normal;                     // world normal, pointing from the other collider towards this one
    float separation = 0.0f;         // negative while the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// Delivered to each side, describing the other one. Pointers are valid for the duration of the call.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // the body carrying it, or null for a static collider
    GameObject* gameObject = nullptr;  // the other collider's object
    Transform* transform = nullptr;    // the other body's transform, or the collider's for a static one
    // Velocity of this side relative to the other at the first contact point, measured before the step
    // that resolved the contact (so a crash reads its impact speed, not the speed after the bounce).
    Vec3 relativeVelocity;
    Vec3 impulse;                    // total impulse the solver applied on this side during the step (N·s)
    std::vector<ContactPoint> contacts;
    int contactCount() const { return static_cast<int>(contacts.size()); }
};
