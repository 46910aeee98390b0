#pragma once
// Puts the racers on the grid: the spawn points under the grid's container, the player's slot, and the
// opponents' vehicle templates in the order the race draws them (at random or in the listed order, each
// used once unless duplicates are allowed). The race manager hands over its settings and takes back what
// the spawn used up; every racer built is announced on the race's `spawned` channel.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "race/RaceManager.h"

namespace Brumo {

struct RacerSpawned;

class RacerSpawner {
public:
    RacerSpawner(std::vector<TemplateRef> opponents, RaceManager::AISpawnType order, bool allowDuplicates)
        : opponents_(std::move(opponents)), order_(order), allowDuplicates_(allowDuplicates) {}

    // The spawn points: every object below the container, in hierarchy order (the container excluded).
    static std::vector<Ref<GameObject>> GridOf(GameObject* container);
    // A drawn grid slot for the player, from 1; the last slot is never drawn.
    static int DrawPlayerSlot(int racers, Random& random) { return random.Range(1, racers); }

    // With fewer opponent templates than opponents to place, the picks are random and may repeat.
    void FitTo(int opponentSlots);
    // The next opponent's template; the pool must not be empty.
    TemplateRef Next(Random& random);

    // Builds `racers` racers on the first slots of `grid`: the player (tagged "Player", driving with the
    // player's devices, dressed in the paint and rims the garage stored) on `playerSlot` (from 1) or at `flyingStart` when there is one, the opponents on
    // the others while templates last. `playerOut` holds the player's racer before its spawn is announced
    // (a listener may ask the race for it) and stays null when it could not be built.
    void Spawn(const std::vector<Ref<GameObject>>& grid, int racers, int playerSlot, const Template& player,
               GameObject* flyingStart, Random& random, Signal<RacerSpawned>& spawned, Ref<GameObject>& playerOut);

    const std::vector<TemplateRef>& opponents() const { return opponents_; }
    RaceManager::AISpawnType order() const { return order_; }
    bool allowDuplicates() const { return allowDuplicates_; }

private:
    std::vector<TemplateRef> opponents_;  // what is left to draw from
    RaceManager::AISpawnType order_;
    bool allowDuplicates_;
};

}  // namespace Brumo
