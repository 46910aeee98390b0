#pragma once
// A chase camera rig: follows a car from behind and above, turning with it, and looks at it. It sits on
// the rig's root; the camera is on the rig or nested below it. The ramp level's gameplay rig and, until
// the race cameras arrive, the race tracks' camera use it.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class FollowCamera : public Component {
public:
    Ref<GameObject> target;   // followed object; when empty, the ramp level's car, else the race's player racer
    float distance = 9.0f;    // metres behind the car, on the ground plane
    float height = 3.5f;      // metres above the car
    float lookHeight = 1.0f;  // the point looked at, above the car's origin
    float followRate = 6.0f;  // 1/s: how quickly the rig closes the gap to where it wants to be

    template <class V> void Fields(V& v) {
        v("target", target);
        v("distance", distance);
        v("height", height);
        v("lookHeight", lookHeight);
        v("followRate", followRate);
    }
    void LateUpdate() override;

private:
    bool placed_ = false;
};
