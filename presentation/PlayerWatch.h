#pragma once
// The player's racer for the components that follow it (cameras, markers, the HUD). The race keeps the
// racer it spawned (RaceManager::player()) and announces every spawn; a component that starts before the
// spawn hears it, one that starts after takes the racer at once. No search by tag, no polling.
//
//   playerSub_ = WatchPlayer(this, [this](GameObject* racer) { if (!target) target = racer; });
#include "race/RaceEvents.h"
#include "race/RaceManager.h"

namespace Brumo {

// Calls `take` with the player's racer (its root object) now if the race has spawned it, and at every later
// spawn of a player's racer. Keep the returned subscription as a member: it ends with the component. Without
// a race manager nothing is called and the subscription is empty.
template <class F> [[nodiscard]] Subscription WatchPlayer(const Component* owner, F take) {
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) return {};
    if (GameObject* racer = rm->player()) take(racer);
    return rm->events().spawned.Subscribe(owner, [take](const RacerSpawned& e) mutable {
        if (e.player && e.racer) take(e.racer);
    });
}

}  // namespace Brumo
