#pragma once
// Turns the scene's "WaypointArrow" object towards the racer's next route node, yaw only, blended by
// `rotateSpeed` per second; shown only while the race runs (started, not completed). It sits on the
// player's racer or, in a scene, on any object: without a racer of its own it takes the player's.
#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

namespace Brumo {

class Statistics;

class WaypointArrow : public Component {
public:
    Ref<Statistics> _stats;
    Ref<GameObject> waypointArrow;
    float rotateSpeed = 2;
    bool show = true;
    template <class V> void Fields(V& v) {
        v("waypointArrow", waypointArrow);
        v("rotateSpeed", rotateSpeed);
        v("show", show);
    }
    void Start() override;
    void Update() override;

private:
    Subscription playerSub_;
};

}  // namespace Brumo
