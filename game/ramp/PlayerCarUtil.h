#pragma once
// Marks a car of the ramp scene and holds its finish camera rig, which stays inactive until the car
// reaches the finish point.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Collider;

class PlayerCarUtil : public Component {
public:
    Ref<GameObject> finishCamara;
    template <class V> void Fields(V& v) { v("finishCamara", finishCamara); }

    // Whether a collider that touched a trigger belongs to the player's car: its own object is tagged
    // "Player", or the object of the body it is part of is (a car's colliders may sit on child objects).
    static bool IsPlayer(const Collider* other);
};
