// A speed trap race: the laps are driven as in a circuit, but the sum of the speed-trap readings ranks
// the racers, finished or not.
#include "race/rules/RaceRules.h"

namespace Brumo {

class SpeedTrapRules : public RaceRules {
public:
    bool Counts(Checkpoint::CheckpointType t) const override { return t == Checkpoint::CheckpointType::Speedtrap; }
    bool RanksBySpeedTrap() const override { return true; }
};

RL_RACE_RULES(RaceManager::RaceType::SpeedTrap, SpeedTrapRules)

}  // namespace Brumo
