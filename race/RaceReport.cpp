#include "race/RaceReport.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/core/Engine.h"
#include "race/DriftPointController.h"
#include "race/LapGhost.h"
#include "race/PlayerData.h"
#include "race/RaceFigures.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"

namespace Brumo {

namespace {
double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }
// A racer's banked drift points; 0 without a scorer, or with one that is off (a motorbike's).
int64_t DriftPoints(const Statistics& s) {
    const DriftPointController* d = s.GetComponent<DriftPointController>();
    return d && d->enabled() ? d->score().totalDriftPoints : 0;
}
// The lap the time trial's last ghost followed, and whether it was the personal best stored for the
// track; null when no ghost ran.
nlohmann::json GhostRaced(const RaceManager& race) {
    GameObject* player = race.player();
    const LapGhost* ghost = player ? player->GetComponent<LapGhost>() : nullptr;
    std::optional<GhostLapShown> shown = ghost ? ghost->LastShown() : std::nullopt;
    if (!shown) return nullptr;
    return {{"lap_time", Round3(shown->lapTime)}, {"personal_best", shown->personalBest}};
}
}  // namespace

void RaceReport::Write(const RaceManager& race, nlohmann::json& rep) {
    rep["race_type"] = RaceManager::RaceTypeName(race._raceType);
    rep["laps"] = race.totalLaps;

    std::vector<Statistics*> order;
    if (RankManager* rk = RankManager::instance.get()) {
        for (const RankManager::Ranker& r : rk->racerRanks)
            if (Statistics* s = r.stats.get()) order.push_back(s);
    } else {
        order = FindObjectsOfType<Statistics>();
    }
    const RaceRules& rules = race.rules();
    const RaceFigures* figures = race.GetComponent<RaceFigures>();
    const bool drift = race._raceType == RaceManager::RaceType::Drift;
    nlohmann::json racers = nlohmann::json::array();
    for (size_t k = 0; k < order.size(); ++k) {
        Statistics* s = order[k];
        nlohmann::json r;
        r["name"] = s->racerDetails.racerName;
        r["vehicle"] = s->racerDetails.vehicleName;
        r["player"] = s->IsPlayer();
        // The position the race gave the racer: its place at the finish, else its ranking slot as the race
        // type counts it (a drift race by medal tier).
        r["position"] = s->finishedRace && s->rank > 0 ? s->rank : rules.PositionForSlot(static_cast<int>(k), race);
        r["laps_completed"] = s->LapsCompleted();
        r["best_lap"] = s->bestLapCounter > 0 ? nlohmann::json(Round3(s->bestLapCounter)) : nlohmann::json();
        r["total_time"] = Round3(s->totalTimeCounter);
        r["finished"] = s->finishedRace;
        r["knocked_out"] = s->knockedOut;
        // Where the racer stands as the report is made (the end of a headless run), in metres: a race,
        // its saved replay and the replay's verification compare by it.
        const Vec3 p = s->transform()->position();
        r["pose"] = {Round3(p.x), Round3(p.y), Round3(p.z)};
        if (drift) r["drift_points"] = DriftPoints(*s);
        if (figures) figures->WriteRacer(s, r);
        racers.push_back(std::move(r));
    }
    rep["racers"] = std::move(racers);
    if (figures) figures->WriteRace(rep);
    // A time trial has no end; a headless one stops once the player drove the race's laps.
    if (rules.EndlessLaps()) {
        rep["stopped_after_laps"] = race.totalLaps;
        rep["ghost"] = GhostRaced(race);
    }
    rep["player"] = {{"mission_passed", race.missionPassed()},
                     {"reward", race.lastRewardCurrency()},
                     {"currency", PlayerData::Currency()}};
}

void RaceReport::UpdateCurrencyAtEnd(Engine& engine) {
    // Held by no component, so it outlives the race scene and runs just before the line is printed.
    engine.WriteReportAtEnd(nullptr, [&engine] {
        nlohmann::json& rep = engine.report();
        auto player = rep.find("player");
        if (player != rep.end() && player->is_object()) (*player)["currency"] = PlayerData::Currency();
    });
}

}  // namespace Brumo
