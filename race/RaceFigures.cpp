#include "race/RaceFigures.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "race/OpponentControl.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "vehicles/Vehicle.h"

namespace Brumo {

RL_COMPONENT(RaceFigures, "RaceFigures");

namespace {
// Two decimals for the report: 12.346 becomes 12.35.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }
}  // namespace

void RaceFigures::Start() {
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) return;
    started_ = rm->events().started.Subscribe(this, [this](const RaceStarted&) { Begin(); });
    respawned_ = rm->events().respawned.Subscribe(this, [this](const RacerRespawned& e) {
        if (Racer* r = Find(e.racer)) ++r->respawns;
    });
    if (rm->raceStarted()) Begin();
}

void RaceFigures::Begin() {
    if (begun_) return;
    begun_ = true;
    racers_.clear();
    if (RankManager* rk = RankManager::instance.get()) {
        for (const RankManager::Ranker& r : rk->racerRanks)
            if (Statistics* s = r.stats.get()) racers_.emplace_back().stats = s;
    } else {
        for (Statistics* s : FindObjectsOfType<Statistics>()) racers_.emplace_back().stats = s;
    }
    byRecord_.clear();
    for (size_t k = 0; k < racers_.size(); ++k) {
        Racer& r = racers_[k];
        r.grid = static_cast<int>(k) + 1;
        r.vehicle = r.stats->GetComponent<Vehicle>();
        r.ai = r.stats->GetComponent<OpponentControl>();
        byRecord_.emplace_back(r.stats.get(), static_cast<int>(k));
    }
    std::sort(byRecord_.begin(), byRecord_.end(), [](const auto& a, const auto& b) {
        return std::less<const Statistics*>()(a.first, b.first) || (a.first == b.first && a.second < b.second);
    });
    Order(lastOrder_);
}

RaceFigures::Racer* RaceFigures::Find(const GameObject* racer) {
    for (Racer& r : racers_)
        if (Statistics* s = r.stats.get(); s && s->gameObject() == racer) return &r;
    return nullptr;
}

void RaceFigures::Order(std::vector<int>& order) const {
    // Indices into racers_, in the rank manager's order of this frame, each racer found through the
    // index of racers_ by record (a sorted copy made when the race began) instead of a walk over all.
    order.clear();
    RankManager* rk = RankManager::instance.get();
    if (!rk) return;
    for (const RankManager::Ranker& ranker : rk->racerRanks) {
        const Statistics* s = ranker.stats.get();
        if (!s) continue;
        auto it = std::lower_bound(byRecord_.begin(), byRecord_.end(), s,
                                   [](const std::pair<const Statistics*, int>& e, const Statistics* x) {
                                       return std::less<const Statistics*>()(e.first, x);
                                   });
        // The entry must still be that racer: a record made since at the same address is another one.
        for (; it != byRecord_.end() && it->first == s; ++it)
            if (racers_[static_cast<size_t>(it->second)].stats.get() == s) order.push_back(it->second);
    }
}

int RaceFigures::CountOvertakes(const std::vector<int>& before, const std::vector<int>& after,
                                const std::vector<bool>& frozen, std::vector<int>& passedBy) {
    std::vector<int> was;
    return CountOvertakes(before, after, frozen, passedBy, was);
}

int RaceFigures::CountOvertakes(const std::vector<int>& before, const std::vector<int>& after,
                                const std::vector<bool>& frozen, std::vector<int>& passedBy, std::vector<int>& was) {
    // For each racer a of `after`, the racers behind it now that were ahead of it before: counted from
    // the back of `after` with a Fenwick tree over the places of `before`, so a sample costs n log n,
    // not n squared. The scratch holds the place in `before` of every racer, then the tree.
    const size_t n = frozen.size(), places = before.size();
    was.assign(n + places + 1, 0);
    for (size_t r = 0; r < n; ++r) was[r] = -1;
    for (size_t k = 0; k < places; ++k) was[static_cast<size_t>(before[k])] = static_cast<int>(k);
    int* tree = was.data() + n;  // tree[1..places]
    auto add = [&](size_t place) {
        for (size_t i = place + 1; i <= places; i += i & (~i + 1)) ++tree[i];
    };
    auto aheadOf = [&](size_t place) {  // racers filed so far whose place was before `place`
        int c = 0;
        for (size_t i = place; i > 0; i -= i & (~i + 1)) c += tree[i];
        return c;
    };
    int total = 0;
    for (size_t i = after.size(); i-- > 0;) {
        const size_t a = static_cast<size_t>(after[i]);
        if (frozen[a] || was[a] < 0) continue;
        const size_t place = static_cast<size_t>(was[a]);
        const int passed = aheadOf(place);
        passedBy[a] += passed;
        total += passed;
        add(place);
    }
    return total;
}

void RaceFigures::Update() {
    RaceManager* rm = RaceManager::instance.get();
    if (!begun_ || !rm || !rm->raceStarted()) return;
    const float dt = Time::deltaTime();
    for (Racer& r : racers_) {
        Statistics* s = r.stats.get();
        if (!s || s->finishedRace || s->knockedOut) {
            r.stuckNow = 0;
            continue;
        }
        const Vehicle* v = r.vehicle.get();
        if (v && v->nitroBurning()) r.nitroSeconds += dt;
        if (v && v->SpeedKmh() <= kStuckKmh) {
            r.stuckNow += dt;
            r.stuckSeconds += dt;
            r.stuckLongest = std::max(r.stuckLongest, r.stuckNow);
        } else {
            r.stuckNow = 0;
        }
    }

    sampleTimer_ += dt;
    if (sampleTimer_ < kSampleInterval) return;
    sampleTimer_ = 0;
    std::vector<int>& order = order_;
    Order(order);
    if (order.size() != lastOrder_.size()) {
        lastOrder_.swap(order);
        return;
    }
    if (!order.empty() && order.front() != lastOrder_.front()) ++leadChanges;
    frozen_.assign(racers_.size(), false);
    passed_.assign(racers_.size(), 0);
    for (size_t k = 0; k < racers_.size(); ++k) {
        const Statistics* s = racers_[k].stats.get();
        frozen_[k] = !s || s->finishedRace || s->knockedOut;
    }
    overtakes += CountOvertakes(lastOrder_, order, frozen_, passed_, was_);
    for (size_t k = 0; k < racers_.size(); ++k) racers_[k].overtakes += passed_[k];
    lastOrder_.swap(order);
}

void RaceFigures::WriteRacer(const Statistics* racer, nlohmann::json& entry) const {
    for (const Racer& r : racers_) {
        const Statistics* s = r.stats.get();
        if (!s || s != racer) continue;
        entry["grid"] = r.grid;
        entry["overtakes"] = r.overtakes;
        entry["respawns"] = r.respawns;
        entry["stuck_seconds"] = Round2(r.stuckSeconds);
        entry["stuck_longest"] = Round2(r.stuckLongest);
        entry["nitro_seconds"] = Round2(r.nitroSeconds);
        const OpponentControl* ai = r.ai.get();
        entry["collisions"] = ai ? ai->racerContacts : 0;
        return;
    }
}

void RaceFigures::WriteRace(nlohmann::json& report) const {
    // The sum is halved in whole numbers, so 7 gives 3.
    int contacts = 0;
    for (const Racer& r : racers_)
        if (const OpponentControl* ai = r.ai.get()) contacts += ai->racerContacts;
    // Each contact between two AI racers is seen by both.
    report["figures"] = {{"lead_changes", leadChanges}, {"overtakes", overtakes}, {"collisions", contacts / 2}};
}

}  // namespace Brumo
