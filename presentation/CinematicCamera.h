#pragma once
// The replay's trackside camera: stands at the trackside position nearest the player's car, looks at it,
// and zooms in as it comes near (60 degrees far away, 30 within 30 m). The zoom runs in unscaled time, so
// it keeps working while a replay changes the time scale.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

namespace Brumo {

class CinematicCamera : public Component {
public:
    Ref<GameObject> target;
    Ref<GameObject> CameraPositionsParent;  // the trackside positions are its descendants
    std::vector<Ref<GameObject>> cameraPositions;
    Ref<GameObject> closestPosition;

    template <class V> void Fields(V& v) {
        v("target", target);
        v("CameraPositionsParent", CameraPositionsParent);
    }

    // The field of view wanted at a distance from the target.
    static float TargetFieldOfView(float distance);

    void Start() override;  // unless `target` is set, the player's racer, once the race has spawned it
    void LateUpdate() override;

private:
    Subscription playerSub_;
};

}  // namespace Brumo
