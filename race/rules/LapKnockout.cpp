// A lap knock-out: at the end of every lap the last racer leaves, so the race has one lap fewer than
// racers and the last lap is a duel.
#include <algorithm>

#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"

namespace Brumo {

class LapKnockoutRules : public RaceRules {
public:
    void Configure(RaceManager::RaceSetup& s) override {
        if (s.totalRacers <= 1) s.totalRacers = 2;
        s.totalLaps = s.totalRacers - 1;
        s.timerType = RaceManager::TimerType::CountUp;
    }
    // The laps follow the racers who really start, after the grid has had its say.
    void FitToGrid(RaceManager::RaceSetup& s) const override { s.totalLaps = std::max(1, s.totalRacers - 1); }

    void LapCompleted(RaceManager& rm, Statistics& racer) override {
        // The racer running second to last knocks out the last one as it completes a lap. Its position is
        // taken from a ranking made now: the written rank can be half a second old.
        RankManager* rk = RankManager::instance.get();
        if (rk && rk->PositionNow(&racer) == rk->currentRacers - 1) rm.KnockoutRacer(rm.GetLastPlace());
    }
    RacerKnockedOut::Why KnockOutReason() const override { return RacerKnockedOut::Why::KnockedOut; }
};

RL_RACE_RULES(RaceManager::RaceType::LapKnockout, LapKnockoutRules)

}  // namespace Brumo
