#pragma once
// One ramp level as the level designer lays it out in the ramp scene.
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

struct Levels {
    Ref<GameObject> startPoint;  // its world position and rotation are the car's start pose
    Ref<GameObject> levelObjs;   // root of the level's ramps, checkpoints, finish point and game-over zones

    template <class V> void Fields(V& v) {
        v("startPoint", startPoint);
        v("levelObjs", levelObjs);
    }
};
