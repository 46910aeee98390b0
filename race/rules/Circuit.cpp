// A circuit: every racer drives the laps; the order of finishing decides.
#include "race/rules/RaceRules.h"

namespace Brumo {

class CircuitRules : public RaceRules {
public:
    void Configure(RaceManager::RaceSetup& s) override { s.timerType = RaceManager::TimerType::CountUp; }
};

RL_RACE_RULES(RaceManager::RaceType::Circuit, CircuitRules)

}  // namespace Brumo
