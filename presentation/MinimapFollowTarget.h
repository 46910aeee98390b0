#pragma once
// The minimap camera: hovers `height` metres up over the player's car (with followPosition) and turns
// with it (with followRotation). CameraManager enables its camera only while racing.
#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

namespace Brumo {

class MinimapFollowTarget : public Component {
public:
    Ref<GameObject> target;
    float height = 100;
    bool followPosition = false;
    bool followRotation = false;
    template <class V> void Fields(V& v) {
        v("target", target);
        v("height", height);
        v("followPosition", followPosition);
        v("followRotation", followRotation);
    }
    void Start() override;  // unless `target` is set, the player's racer, once the race has spawned it
    void LateUpdate() override;

private:
    Subscription playerSub_;
};

}  // namespace Brumo
