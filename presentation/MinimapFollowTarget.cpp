/*
 * Looks up the tagged player's root object until it has one, then copies its yaw and its x and z
 * in LateUpdate, as the two follow flags allow.
 */
#include "presentation/MinimapFollowTarget.h"

namespace Brumo {

RL_COMPONENT(MinimapFollowTarget, "MinimapFollowTarget");

void MinimapFollowTarget::Update() {
    if (target) return;
    if (GameObject* p = GameObject::FindWithTag("Player")) target = p->transform()->root()->gameObject();
}

void MinimapFollowTarget::LateUpdate() {
    GameObject* t = target.get();
    if (!t) return;
    if (followRotation) {
        Vec3 e = transform()->eulerAngles();
        // Pitch and roll are kept, so the camera's downward tilt survives.
        transform()->SetEulerAngles({e.x, t->transform()->yaw(), e.z});
    }
    if (followPosition) {
        const Vec3 p = t->transform()->position();
        transform()->SetPosition({p.x, height, p.z});
    }
}

}  // namespace Brumo
