// A checkpoint race: the lap clock counts down from the race's initial time, every time checkpoint adds
// its seconds, and a racer whose clock runs out is out of the race.
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"

namespace Brumo {

class CheckpointRules : public RaceRules {
public:
    void Configure(RaceManager::RaceSetup& s) override { s.timerType = RaceManager::TimerType::CountDown; }
    float StartingLapClock(const RaceManager& rm) const override { return rm.initialCheckpointTime; }
    bool Counts(Checkpoint::CheckpointType t) const override {
        return t == Checkpoint::CheckpointType::TimeCheckpoint;
    }
    void LapClockRanOut(RaceManager& rm, Statistics& racer) override {
        racer.knockedOut = true;
        rm.KnockoutRacer(&racer);
    }
};

RL_RACE_RULES(RaceManager::RaceType::Checkpoints, CheckpointRules)

}  // namespace Brumo
