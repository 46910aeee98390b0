/*
 * Registers the marker component by name; it carries no data.
 */
#include "race/CheckpointContainer.h"

namespace Brumo {
RL_COMPONENT(CheckpointContainer, "CheckpointContainer");
}
