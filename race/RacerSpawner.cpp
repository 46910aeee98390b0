/*
 * Fills the starting grid slot by slot, building either the player's racer or the next opponent on
 * each spawn point. GridOf supplies the points, and FitTo matters only if called before Spawn,
 * since it changes how Next picks. Next draws from a pool that may shrink with each pick, so the
 * opponents left over depend on how many were placed.
 */
#include "race/RacerSpawner.h"

#include "platform/data/Resources.h"
#include "race/RaceEvents.h"
#include "race/rules/RaceRules.h"
#include "race/RacerVehicle.h"
#include "vehicles/VehicleDescription.h"

namespace Brumo {

std::vector<Ref<GameObject>> RacerSpawner::GridOf(GameObject* container) {
    std::vector<Ref<GameObject>> out;
    if (!container) return out;
    std::vector<Transform*> all;
    container->transform()->Descendants(all);
    // Descendants lists the container itself first, so the points start at index 1.
    for (size_t k = 1; k < all.size(); ++k) out.emplace_back(all[k]->gameObject());
    return out;
}

void RacerSpawner::FitTo(int opponentSlots) {
    if (static_cast<int>(opponents_.size()) < opponentSlots) {
        // With 3 templates for 5 opponents, both settings together stop Next from removing picks,
        // so the pool lasts for all 5.
        order_ = RaceManager::AISpawnType::Randomized;
        allowDuplicates_ = true;
    }
}

TemplateRef RacerSpawner::Next(Random& random) {
    size_t pick = 0;
    if (order_ == RaceManager::AISpawnType::Randomized)
        pick = static_cast<size_t>(random.Range(0, static_cast<int>(opponents_.size())));
    TemplateRef chosen = opponents_[pick];
    // Listed order always takes the front entry, so it must be removed even when duplicates are
    // allowed, or every opponent would get the same template.
    if (order_ == RaceManager::AISpawnType::Order || !allowDuplicates_)
        opponents_.erase(opponents_.begin() + static_cast<std::ptrdiff_t>(pick));
    return chosen;
}

void RacerSpawner::Spawn(const std::vector<Ref<GameObject>>& grid, int racers, int playerSlot, const Template& player,
                         GameObject* flyingStart, Random& random, Signal<RacerSpawned>& spawned,
                         Ref<GameObject>& playerOut) {
    Engine* e = Engine::current();
    const size_t playerAt = static_cast<size_t>(playerSlot - 1);
    for (size_t k = 0; k < static_cast<size_t>(racers) && k < grid.size(); ++k) {
        GameObject* point = grid[k].get();
        if (!point) continue;
        const Vec3 pos = point->transform()->position();
        const Quat rot = point->transform()->rotation();
        // Next needs a non-empty pool; once it runs out, the remaining opponent slots stay empty.
        if (k != playerAt && !opponents_.empty()) {
            TemplateRef chosen = Next(random);
            if (const Template* t = chosen.get())
                if (GameObject* go = e->Instantiate(*t, pos, rot)) spawned.Emit({go, false});
        } else if (k == playerAt) {
            GameObject* go = flyingStart
                                 ? e->Instantiate(player, flyingStart->transform()->position(),
                                                  flyingStart->transform()->rotation())
                                 : e->Instantiate(player, pos, rot);
            // The player is the racer tagged "Player"; a vehicle template without the tag would leave the
            // race without a player and never end it.
            if (go) {
                go->tag = "Player";
                // Painted as the garage left it, exactly as the showroom dresses its copy.
                VehicleDescription::Dress(*go, player.path);
                // The tag must already be set: under --autoplay this call reaches UseAIDriver,
                // which sets the autopilot's level only on a racer tagged "Player".
                RacerVehicle::UsePlayerInput(go);
                if (RaceManager* rm = RaceManager::instance.get()) rm->rules().FitPlayer(*go);
                playerOut = go;
                spawned.Emit({go, true});
            }
        }
    }
}

}  // namespace Brumo
