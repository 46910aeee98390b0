#pragma once
// Circles a camera around the player's car at `rotateSpeed` degrees per second (unscaled time, so it
// turns on while the game is paused), `distance` metres out and `height` up, looking at the car.
#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

namespace Brumo {

class OrbitAroundCamera : public Component {
public:
    Ref<GameObject> target;
    float distance = 7;
    float height = 1;
    float rotateSpeed = 5;
    float x = 0;  // current yaw, degrees
    template <class V> void Fields(V& v) {
        v("target", target);
        v("distance", distance);
        v("height", height);
        v("rotateSpeed", rotateSpeed);
        v("x", x);
    }
    void Start() override;  // unless `target` is set, the player's racer, once the race has spawned it
    void LateUpdate() override;

private:
    Subscription playerSub_;
};

}  // namespace Brumo
