#pragma once
// How a race went, in figures the race farm tabulates and the AI is tuned by: the grid order, changes of
// the lead, overtakes, respawns, time spent stuck and contacts between racers. The race manager adds it in
// headless runs and copies its figures into the report; it only watches, so a race runs the same with or
// without it.
//
// The order is sampled once a second of race time (a quicker sample would count two racers side by side
// swapping back and forth as overtakes). An overtake is one racer passing another that is still racing
// between two samples; the lead changes when the first racer of a sample differs from the last sample's.
#include <nlohmann/json_fwd.hpp>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

class Vehicle;

namespace Brumo {

class OpponentControl;
class Statistics;

class RaceFigures : public Component {
public:
    static constexpr float kSampleInterval = 1.0f;  // seconds of race time between order samples
    static constexpr float kStuckKmh = 3.0f;        // at or below this a racer still in the race is stuck

    struct Racer {
        Ref<Statistics> stats;
        Ref<Vehicle> vehicle;
        Ref<OpponentControl> ai;   // counts the racer's contacts
        int grid = 0;              // 1-based place in the order at the start
        int overtakes = 0;         // racers it passed
        int respawns = 0;
        float stuckSeconds = 0;    // in total
        float stuckLongest = 0;    // the longest spell; a respawn does not end a spell
        float stuckNow = 0;
        float nitroSeconds = 0;    // with its nitro burning, while racing
    };

    int leadChanges = 0;
    int overtakes = 0;

    void Start() override;
    void Update() override;

    // The figures of one racer, to merge into its entry of the report (empty for an unknown racer), and
    // the race's own.
    void WriteRacer(const Statistics* racer, nlohmann::json& entry) const;
    void WriteRace(nlohmann::json& report) const;

    // Overtakes between two orders of the same racers (indices into one list, first = leading): pairs
    // that changed places, counted for the one that moved ahead. Racers with `frozen` set (finished or
    // out) neither pass nor are passed.
    static int CountOvertakes(const std::vector<int>& before, const std::vector<int>& after,
                              const std::vector<bool>& frozen, std::vector<int>& passedBy);
    // The same with the caller's scratch (kept for its room).
    static int CountOvertakes(const std::vector<int>& before, const std::vector<int>& after,
                              const std::vector<bool>& frozen, std::vector<int>& passedBy, std::vector<int>& was);

private:
    void Begin();
    void Order(std::vector<int>& order) const;
    Racer* Find(const GameObject* racer);

    std::vector<Racer> racers_;
    std::vector<std::pair<const Statistics*, int>> byRecord_;  // racers_ indices sorted by record, for Order
    std::vector<int> lastOrder_;
    // Scratch of each sample, kept for its room: a steady race allocates nothing here.
    std::vector<int> order_, passed_, was_;
    std::vector<bool> frozen_;
    float sampleTimer_ = 0;
    bool begun_ = false;
    Subscription started_, respawned_;
};

}  // namespace Brumo
