/*
 * Keeps its object over a target's x and z, turned to the target's yaw, in late update.
 */
#include "presentation/MinimapFollowTarget.h"

#include "presentation/PlayerWatch.h"

namespace Brumo {

RL_COMPONENT(MinimapFollowTarget, "MinimapFollowTarget");

void MinimapFollowTarget::Start() {
    playerSub_ = WatchPlayer(this, [this](GameObject* racer) {
        // A target already set is kept when a racer spawns.
        if (!target) target = racer;
    });
}

void MinimapFollowTarget::LateUpdate() {
    GameObject* t = target.get();
    if (!t) return;
    if (followRotation) {
        Vec3 e = transform()->eulerAngles();
        transform()->SetEulerAngles({e.x, t->transform()->yaw(), e.z});
    }
    if (followPosition) {
        const Vec3 p = t->transform()->position();
        // `height` is the world y itself, not an offset from the car.
        transform()->SetPosition({p.x, height, p.z});
    }
}

}  // namespace Brumo
