/*
 * Points an arrow object at the next node on a racer's route. Start finds the arrow and the
 * racer's Statistics, and Update then shows or hides the arrow and turns it a little each frame.
 */
#include "presentation/WaypointArrow.h"

#include "presentation/PlayerWatch.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace Brumo {

RL_COMPONENT(WaypointArrow, "WaypointArrow");

void WaypointArrow::Start() {
    if (!_stats) _stats = GetComponent<Statistics>();
    if (!waypointArrow) waypointArrow = GameObject::Find("WaypointArrow");
    // Not on a racer: the player's.
    playerSub_ = WatchPlayer(this, [this](GameObject* racer) {
        // A racer found on this object takes precedence over the watched player.
        if (!_stats) _stats = racer->GetComponent<Statistics>();
    });
}

void WaypointArrow::Update() {
    GameObject* arrow = waypointArrow.get();
    Statistics* s = _stats.get();
    if (!arrow || !s || s->path.empty()) return;
    RaceManager* rm = RaceManager::instance.get();
    const bool on = show && rm && rm->raceStarted() && !rm->raceCompleted();
    if (arrow->activeSelf() != on) arrow->SetActive(on);
    if (!on) return;
    // Wraps round the route: with 5 nodes, number 5 means node 0 again.
    const size_t k = static_cast<size_t>(s->currentNodeNumber) % s->path.size();
    GameObject* node = s->path[k].get();
    if (!node) return;
    Vec3 to = node->transform()->position() - arrow->transform()->position();
    to.y = 0;
    // Directly above or below the node there is no heading to take, so the arrow keeps its own.
    if (to.Magnitude() < 1e-3f) return;
    const Quat want = Quat::LookRotation(to);
    // At speed 2 a 0.02 s frame covers 4% of the remaining turn; the clamp stops a long frame from
    // overshooting.
    const Quat blended = Quat::Slerp(arrow->transform()->rotation(), want, Mathf::Clamp01(Time::deltaTime() * rotateSpeed));
    arrow->transform()->SetEulerAngles({0, blended.Yaw(), 0});
}

}  // namespace Brumo
