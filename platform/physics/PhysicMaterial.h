#pragma once
// Surface properties of a collider. The name is what surface tables match on (a material handed out per
// collider may carry the suffix " (Instance)"; callers strip it before comparing).
#include <string>

struct PhysicMaterial {
    std::string name;             // empty: the collider has no material of its own
    float dynamicFriction = 0.6f; // Coulomb friction while sliding (combined by multiplication)
    float staticFriction = 0.6f;  // kept for data; the solver uses dynamicFriction
    float bounciness = 0.0f;      // 0..1 restitution (combined by multiplication)

    template <class V> void Fields(V& v) {
        v("name", name);
        v("dynamicFriction", dynamicFriction);
        v("staticFriction", staticFriction);
        v("bounciness", bounciness);
    }
    bool empty() const { return name.empty(); }
};
