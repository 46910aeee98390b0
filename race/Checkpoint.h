#pragma once
// A trigger volume on the track: a time checkpoint (adds time to a counting-down lap clock) or a speed
// trap (measures the racer's speed). Which of them count depends on the race type.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace Brumo {

class Checkpoint : public Component {
public:
    enum class CheckpointType : int32_t { Speedtrap, TimeCheckpoint };
    CheckpointType checkpointType = CheckpointType::TimeCheckpoint;
    float timeToAdd = 10;  // seconds credited to the lap clock at a time checkpoint
    template <class V> void Fields(V& v) {
        v("checkpointType", checkpointType);
        v("timeToAdd", timeToAdd);
    }
};

}  // namespace Brumo

RL_ENUM_NAMES(Brumo::Checkpoint::CheckpointType, "Speedtrap", "TimeCheckpoint");
