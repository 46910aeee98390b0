// A drift race: the player alone, scored by drift points; with a time limit the race ends when the
// clock runs out. Positions are medal tiers (1 gold, 2 silver, 3 bronze, 4 none) of the player's drift
// points.
#include "race/DriftPointController.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"

namespace Brumo {

class DriftRules : public RaceRules {
public:
    void Configure(RaceManager::RaceSetup& s) override {
        s.totalRacers = 1;
        s.showStartingGrid = false;
        s.timerType = s.timeLimit ? RaceManager::TimerType::CountDown : RaceManager::TimerType::CountUp;
    }
    void FitPlayer(GameObject& player) const override {
        // A template may bring a scorer with its own thresholds; otherwise the player's car gets one.
        if (!player.GetComponent<DriftPointController>()) player.AddComponent<DriftPointController>();
    }
    float StartingLapClock(const RaceManager& rm) const override { return rm.timeLimit ? rm.driftTimeLimit : 0.0f; }
    void LapClockRanOut(RaceManager&, Statistics& racer) override {
        if (!racer.knockedOut && !racer.finishedRace) racer.FinishRace();
    }
    int PositionForSlot(int, const RaceManager& rm) const override {
        // The race has one racer, the player; without a scorer (a motorbike's is off) it earns no medal.
        int64_t points = 0;
        if (GameObject* p = rm.player())
            if (const DriftPointController* d = p->GetComponent<DriftPointController>()) points = d->MedalPoints();
        return RankManager::DriftTier(static_cast<float>(points), rm.goldDriftPoints, rm.silverDriftPoints,
                                      rm.bronzeDriftPoints);
    }
};

RL_RACE_RULES(RaceManager::RaceType::Drift, DriftRules)

}  // namespace Brumo
