#include "race/RankManager.h"

#include <algorithm>

#include "platform/core/Sort.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RacerVehicle.h"
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"

namespace Brumo {

RL_COMPONENT(RankManager, "RankManager");

int RankManager::Ranker::Compare(const Ranker& x, const Ranker& y, bool speedTrap) {
    float a = speedTrap ? x.speedRecord : x.raceCompletion;
    float b = speedTrap ? y.speedRecord : y.raceCompletion;
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool RankManager::Ranker::Ahead(const Ranker& x, const Ranker& y, bool speedTrap) {
    // Knocked-out racers go last, the most recent knock-out first.
    bool xOut = x.knockoutOrder > 0, yOut = y.knockoutOrder > 0;
    if (xOut != yOut) return yOut;
    if (xOut) return x.knockoutOrder > y.knockoutOrder;
    if (!speedTrap) {
        // A finish is final: finished racers keep the order in which they crossed the line.
        bool xFin = x.finishOrder > 0, yFin = y.finishOrder > 0;
        if (xFin != yFin) return xFin;
        if (xFin) return x.finishOrder < y.finishOrder;
    }
    return Compare(x, y, speedTrap) > 0;
}

void RankManager::SortSlots(std::vector<Ranker>& slots, bool speedTrap) {
    // The slots are sorted every frame and hardly move between two frames.
    StableInsertionSort(slots, [speedTrap](const Ranker& a, const Ranker& b) { return Ranker::Ahead(a, b, speedTrap); });
}

int RankManager::DriftTier(float points, float gold, float silver, float bronze) {
    if (points >= gold) return 1;
    if (points >= silver) return 2;
    if (points >= bronze) return 3;
    return 4;
}

void RankManager::Awake() {
    instance = this;
    racerRanks.reserve(100);
}

void RankManager::Start() { InvokeRepeating(&RankManager::SetCarRank, 0.1f, 0.5f); }

void RankManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

bool RankManager::SpeedTrapRace() {
    RaceManager* rm = RaceManager::instance.get();
    return rm && rm->rules().RanksBySpeedTrap();
}

void RankManager::RefreshRacerCount() {
    std::vector<Statistics*> all = FindObjectsOfType<Statistics>();
    totalRacers = static_cast<int>(all.size());

    racerStats.clear();
    for (Statistics* s : all) {
        if (s->knockedOut) continue;
        if (ProgressTracker* t = s->GetComponent<ProgressTracker>()) racerStats.emplace_back(t);
    }
    currentRacers = static_cast<int>(racerStats.size());

    // Rebuild the slots so that every racer holds exactly one: racers already ranked keep their slot
    // order, newcomers join at the end, racers that are gone leave. (Refreshing slot k from the k-th
    // remaining tracker would give a racer two slots after a knock-out of anyone but the last.)
    std::vector<Ranker> slots;
    slots.reserve(all.size());
    for (Ranker& r : racerRanks)
        if (r.stats && std::find(all.begin(), all.end(), r.stats.get()) != all.end()) slots.push_back(r);
    for (Statistics* s : all) {
        bool present = false;
        for (const Ranker& r : slots) present = present || r.stats.get() == s;
        if (present) continue;
        Ranker r;
        r.racer = s->gameObject();
        r.stats = s;
        r.tracker = s->GetComponent<ProgressTracker>();
        slots.push_back(r);
    }
    racerRanks = std::move(slots);
    ++roster_;
    Rank();
}

const std::vector<RankManager::Place>& RankManager::Places() {
    const Engine* e = Engine::current();
    // A racer put elsewhere within the step (a respawn) moves through RacerVehicle::Teleport; the grid
    // is rebuilt then, so that its columns hold every racer where it is.
    if (placesRoster_ != roster_ || placesStep_ != e->fixedStepCount() ||
        placesDestructions_ != e->destructionCount() || placesTeleports_ != RacerVehicle::TeleportCount()) {
        placesRoster_ = roster_;
        placesStep_ = e->fixedStepCount();
        placesDestructions_ = e->destructionCount();
        placesTeleports_ = RacerVehicle::TeleportCount();
        places_.clear();
        placeSpots_.clear();
        for (const Ranker& r : racerRanks)
            if (const Statistics* s = r.stats.get()) {
                places_.push_back({s, s->transform()});
                placeSpots_.push_back(s->transform()->position());
            }
        grid_.Build(placeSpots_);
    }
    return places_;
}

bool RankManager::RacerWithin(const Statistics* own, const Vec3& here, float distance) {
    const std::vector<Place>& places = Places();
    return grid_.AnyWithin(
        here, distance, [&](size_t k) { return places[k].stats == own; },
        [&](size_t k) { return places[k].transform->position(); });
}

void RankManager::Rank() {
    size_t kept = 0;
    for (size_t k = 0; k < racerRanks.size(); ++k) {
        Ranker& r = racerRanks[k];
        Statistics* s = r.stats.get();
        if (!s) continue;  // the racer is gone
        if (ProgressTracker* t = r.tracker.get()) r.raceCompletion = t->raceCompletion - static_cast<float>(s->rank) / 10000.0f;
        r.speedRecord = s->speedRecord;
        r.finishOrder = s->finishOrder;
        r.knockoutOrder = s->knockoutOrder;
        if (kept != k) racerRanks[kept] = std::move(r);
        ++kept;
    }
    racerRanks.resize(kept);
    SortSlots(racerRanks, SpeedTrapRace());
}

void RankManager::Update() { Rank(); }

int RankManager::RankForSlot(size_t k) const {
    RaceManager* rm = RaceManager::instance.get();
    return rm ? rm->rules().PositionForSlot(static_cast<int>(k), *rm) : static_cast<int>(k) + 1;
}

void RankManager::SetCarRank() {
    // Every slot is written, knocked-out racers included, so that positions stay 1..n, each once.
    for (size_t k = 0; k < racerRanks.size(); ++k)
        if (racerRanks[k].racer)
            if (Statistics* s = racerRanks[k].stats.get()) s->rank = RankForSlot(k);
}

int RankManager::PositionNow(const Statistics* racer) {
    Rank();
    for (size_t k = 0; k < racerRanks.size(); ++k)
        if (racerRanks[k].stats.get() == racer) return RankForSlot(k);
    return racer ? racer->rank : 0;
}

}  // namespace Brumo
