#pragma once
// Marks the parent object of a track's checkpoints; the race manager's `checkpointContainer` points at it.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace Brumo {
class CheckpointContainer : public Component {};
}  // namespace Brumo
