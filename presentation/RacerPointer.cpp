/*
 * Ties a map marker to one racer: Start settles the target, the fixed height and the first
 * heading, and Update then copies the racer's ground position and yaw each frame. Both go through
 * YawOnly, so pitch and roll never tilt the marker.
 */
#include "presentation/RacerPointer.h"

#include <cmath>

#include "race/Statistics.h"

namespace Brumo {

RL_COMPONENT(RacerPointer, "RacerPointer");

Quat RacerPointer::YawOnly(const Quat& rotation, const Quat& previous) {
    // Dividing by this length makes y and w a unit quaternion again: y 0.3 and w 0.4 give n = 0.5,
    // hence (0, 0.6, 0, 0.8).
    const float n = std::sqrt(rotation.y * rotation.y + rotation.w * rotation.w);
    if (!(n >= kYawEpsilon)) return previous;  // NaN included
    return Quat{0, rotation.y / n, 0, rotation.w / n};
}

void RacerPointer::Start() {
    if (!target) {
        // The first racer no other pointer has taken, in the race manager's order.
        std::vector<RacerPointer*> others = FindObjectsOfType<RacerPointer>();
        for (Statistics* s : FindObjectsOfType<Statistics>()) {
            GameObject* racer = s->gameObject();
            bool taken = false;
            for (RacerPointer* p : others)
                if (p != this && p->target.get() == racer) taken = true;
            if (!taken) {
                target = racer;
                break;
            }
        }
    }
    if (GameObject* t = target.get()) {
        wantedHeight = t->transform()->position().y + height;
        // There is no earlier yaw yet, so identity is the fallback.
        transform()->SetRotation(YawOnly(t->transform()->rotation(), Quat::identity()));
    }
}

void RacerPointer::Update() {
    GameObject* t = target.get();
    if (!t) return;
    const Vec3 p = t->transform()->position();
    transform()->SetPosition({p.x, wantedHeight, p.z});
    transform()->SetRotation(YawOnly(t->transform()->rotation(), transform()->rotation()));
}

}  // namespace Brumo
