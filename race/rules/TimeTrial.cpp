// A time trial: the player alone against the clock, from a flying start (race/rules/TimeTrialConfig),
// lap after lap without end, against the ghost of the best lap. A headless run (which has no one to leave
// the race) stops once the player drove the race's laps.
#include "race/LapGhost.h"
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"
#include "race/rules/TimeTrialConfig.h"

namespace Brumo {

class TimeTrialRules : public RaceRules {
public:
    void Configure(RaceManager::RaceSetup& s) override {
        s.enableReplay = false;
        s.timerType = RaceManager::TimerType::CountUp;
        s.totalRacers = 1;
        s.showStartingGrid = false;  // the car starts rolling up to the line at once
    }
    bool FlyingStart() const override { return true; }
    void FitPlayer(GameObject& player) const override {
        if (!player.GetComponent<TimeTrialConfig>()) player.AddComponent<TimeTrialConfig>();
        RaceManager* rm = RaceManager::instance.get();
        if (rm && rm->enableGhostVehicle && !player.GetComponent<LapGhost>()) LapGhost::FitTo(player);
    }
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
