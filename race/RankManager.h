#pragma once
// Race positions. Every frame the racers are sorted into the ranking slots; twice a second each racer's
// Statistics.rank is written from its slot.
//
// The order: racers that finished come first, in the order they finished; then the racers still
// running, by race completion (by speed-trap score in a speed-trap race), ties keeping their previous
// order; then the knocked-out racers, the latest knock-out first. Every racer holds exactly one slot.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "race/RacerGrid.h"

namespace Brumo {

class ProgressTracker;
class Statistics;

class RankManager : public Component {
public:
    struct Ranker {
        Ref<GameObject> racer;
        float raceCompletion = 0;  // the sort key: completion minus rank / 10000 (the tie-break)
        float speedRecord = 0;     // the sort key in speed-trap races
        int32_t finishOrder = 0;   // from the racer's record; 0 while racing
        int32_t knockoutOrder = 0; // from the racer's record; 0 while in the race
        Ref<Statistics> stats;
        Ref<ProgressTracker> tracker;

        // Ascending comparison of the sort key alone: speedRecord in a speed-trap race, else raceCompletion.
        static int Compare(const Ranker& x, const Ranker& y, bool speedTrap);
        // True when x places ahead of y (the full order above, without the stable tie rule).
        static bool Ahead(const Ranker& x, const Ranker& y, bool speedTrap);
    };

    static inline Ref<RankManager> instance;

    std::vector<Ranker> racerRanks;                // slot k holds position k + 1 after the frame's sort
    std::vector<Ref<ProgressTracker>> racerStats;  // trackers of the racers still in the race
    int totalRacers = 0;                           // racers in the scene, knocked-out ones included
    int currentRacers = 0;                         // racers still in the race

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void RefreshRacerCount();
    // Refreshes every slot from its racer and sorts.
    void Rank();
    void SetCarRank();
    // The position `racer` holds in a ranking made now (not the one written up to half a second ago).
    int PositionNow(const Statistics* racer);

    // The ordering rule on its own: a stable sort of `slots` into race order.
    static void SortSlots(std::vector<Ranker>& slots, bool speedTrap);
    // The drift medal tier: 1 gold, 2 silver, 3 bronze, 4 none.
    static int DriftTier(float points, float gold, float silver, float bronze);

    // The racers of the slots, as plain pointers for the AI's proximity checks, which ask once or twice
    // per AI per step. Built on the first call of a physics step and kept while the step, the slots'
    // racers and every object stay as they were; the order is the slots' at that time. Positions are
    // read from the transforms when asked, so a racer placed elsewhere since is seen where it is now.
    struct Place {
        const Statistics* stats;
        const Transform* transform;
    };
    const std::vector<Place>& Places();
    // True when a racer of the slots other than `own` stands at most `distance` from `here`: what a look
    // at every place would answer, from the columns of a grid built with the places (see RacerGrid).
    bool RacerWithin(const Statistics* own, const Vec3& here, float distance);

private:
    static bool SpeedTrapRace();
    int RankForSlot(size_t k) const;
    std::vector<Place> places_;
    std::vector<Vec3> placeSpots_;  // the places' positions when the grid was built (scratch)
    RacerGrid grid_;
    uint64_t placesStep_ = 0, placesDestructions_ = 0, placesTeleports_ = 0;
    uint32_t placesRoster_ = 0;
    uint32_t roster_ = 1;  // grows when RefreshRacerCount rebuilds the slots
};

}  // namespace Brumo
