/*
 * Circles its object round a target in unscaled time, facing it.
 */
#include "presentation/OrbitAroundCamera.h"

#include "presentation/PlayerWatch.h"

namespace Brumo {

RL_COMPONENT(OrbitAroundCamera, "OrbitAroundCamera");

void OrbitAroundCamera::Start() {
    playerSub_ = WatchPlayer(this, [this](GameObject* racer) {
        if (!target) target = racer;
    });
}

void OrbitAroundCamera::LateUpdate() {
    GameObject* t = target.get();
    if (!t) return;
    x += Time::unscaledDeltaTime() * rotateSpeed;
    const Quat r = Quat::AngleAxis(x, Vec3::up());
    const Vec3 at = t->transform()->position();
    // With yaw 0 and the defaults the offset is {0, 1, -7}; LookAt then replaces the rotation r,
    // adding the downward tilt.
    transform()->SetPositionAndRotation(at + r * Vec3{0, height, -distance}, r);
    transform()->LookAt(at);
}

}  // namespace Brumo
