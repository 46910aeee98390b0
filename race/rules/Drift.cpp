// A drift race: the player alone, scored by drift points; with a time limit the race ends when the
// clock runs out. Positions are medal tiers (1 gold, 2 silver, 3 bronze, 4 none).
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
    float StartingLapClock(const RaceManager& rm) const override { return rm.timeLimit ? rm.driftTimeLimit : 0.0f; }
    void LapClockRanOut(RaceManager&, Statistics& racer) override {
        if (!racer.knockedOut && !racer.finishedRace) racer.FinishRace();
    }
    int PositionForSlot(int, const RaceManager& rm) const override {
        // Drift points come with the drift scoring; until then every racer stands at no medal.
        float points = 0;
        return RankManager::DriftTier(points, rm.goldDriftPoints, rm.silverDriftPoints, rm.bronzeDriftPoints);
    }
};

RL_RACE_RULES(RaceManager::RaceType::Drift, DriftRules)

}  // namespace Brumo
