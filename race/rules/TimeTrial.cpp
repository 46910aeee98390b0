// A time trial: the player alone against the clock, from a flying start, lap after lap without end. A
// headless run (which has no one to leave the race) stops once the player drove the race's laps.
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"

namespace Brumo {

class TimeTrialRules : public RaceRules {
public:
    void Configure(RaceManager::RaceSetup& s) override {
        s.enableReplay = false;
        s.timerType = RaceManager::TimerType::CountUp;
        s.totalRacers = 1;
    }
    bool FlyingStart() const override { return true; }
    bool EndlessLaps() const override { return true; }

    bool HeadlessRunOver(const RaceManager& rm) const override {
        if (!rm.raceStarted()) return false;
        for (Statistics* s : FindObjectsOfType<Statistics>())
            if (s->IsPlayer()) return s->LapsCompleted() >= rm.totalLaps;
        return true;  // nobody to time
    }
};

RL_RACE_RULES(RaceManager::RaceType::TimeTrial, TimeTrialRules)

}  // namespace Brumo
