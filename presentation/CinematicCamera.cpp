/*
 * Places the camera at the trackside position nearest its target, turns it to face the target and
 * eases the zoom by distance. Start gathers the positions and waits for a racer; LateUpdate does
 * nothing until it has both.
 */
#include "presentation/CinematicCamera.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "presentation/PlayerWatch.h"

namespace Brumo {

RL_COMPONENT(CinematicCamera, "CinematicCamera");

// At 60 m this gives 45 degrees, at 120 m 52.5. Distances of zero or less return early, which also
// avoids dividing by zero.
float CinematicCamera::TargetFieldOfView(float distance) {
    if (distance <= 0) return 30.0f;
    return 60.0f - 30.0f * std::min(30.0f / distance, 1.0f);
}

void CinematicCamera::Start() {
    cameraPositions.clear();
    if (GameObject* parent = CameraPositionsParent.get()) {
        std::vector<Transform*> all;
        parent->transform()->Descendants(all);
        // Activity is checked only here, so a position switched on later is not picked up.
        for (Transform* t : all)
            if (t != parent->transform() && t->gameObject()->activeInHierarchy()) cameraPositions.emplace_back(t->gameObject());
    }
    playerSub_ = WatchPlayer(this, [this](GameObject* racer) {
        if (!target) target = racer;
    });
}


void CinematicCamera::LateUpdate() {
    GameObject* t = target.get();
    if (!t || cameraPositions.empty()) return;
    const Vec3 aim = t->transform()->position();
    GameObject* best = nullptr;
    float bestD = 0;
    for (const Ref<GameObject>& p : cameraPositions) {
        GameObject* go = p.get();
        if (!go) continue;
        // Squared distances sort like real ones; on a tie the earlier position stays.
        const float d = (go->transform()->position() - aim).SqrMagnitude();
        if (!best || d < bestD) {
            best = go;
            bestD = d;
        }
    }
    if (!best) return;
    closestPosition = best;
    transform()->SetPosition(best->transform()->position());
    const Vec3 look = aim - transform()->position();
    // With the target almost on the camera there is no usable direction, so the last rotation
    // stays.
    if (look.Magnitude() > 1e-3f) transform()->SetRotation(Quat::LookRotation(look));
    if (Camera* cam = GetComponent<Camera>()) {
        const float want = TargetFieldOfView(look.Magnitude());
        // Closes a share of the gap equal to the frame time: from 60 towards 30, a 0.02 s frame
        // gives 59.4. The clamp stops long frames overshooting.
        cam->fieldOfView += (want - cam->fieldOfView) * Mathf::Clamp01(Time::unscaledDeltaTime());
    }
}

}  // namespace Brumo
