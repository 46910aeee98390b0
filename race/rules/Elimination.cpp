// An elimination race: every `eliminationTime` seconds the last racer leaves, until one is left, who wins.
#include "platform/core/Engine.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"

namespace Brumo {

// Configure sets up the field and clocks before the race. From then on Tick alone removes racers:
// LapClockRanOut keeps its empty default, so a lap clock reaching zero knocks nobody out.
class EliminationRules : public RaceRules {
public:
    void Configure(RaceManager::RaceSetup& s) const override {
        // A field of one would have nobody to eliminate.
        if (s.totalRacers <= 1) s.totalRacers = 2;
        s.eliminationCounter = s.eliminationTime;
        s.timerType = RaceManager::TimerType::CountDown;
    }
    float StartingLapClock(const RaceManager& rm) const override { return rm.eliminationTime; }
    void RacerStarted(RaceManager& rm, Statistics& racer) const override { rm.eliminationList.emplace_back(&racer); }

    void Tick(RaceManager& rm, float dt) const override {
        if (rm._raceState == RaceManager::RaceState::Complete) return;
        rm.eliminationCounter -= dt;
        if (rm.eliminationCounter > 0) return;
        // The counter restarts at the full time, so a frame's overshoot is dropped: 0.01 left
        // minus a 0.016 step gives -0.006, then `eliminationTime` again.
        rm.eliminationCounter = rm.eliminationTime;
        RankManager* rk = RankManager::instance.get();
        // With one racer left in the ranking nobody is removed, which keeps the winner in.
        if (rk && rk->currentRacers > 1) rm.KnockoutRacer(rm.GetLastPlace());
        rm.AllOpponentsEliminated();
    }
    RacerKnockedOut::Why KnockOutReason() const override { return RacerKnockedOut::Why::Eliminated; }
};

RL_RACE_RULES(RaceManager::RaceType::Elimination, EliminationRules)

}  // namespace Brumo
