/*
 * Registers SpawnpointContainer, a component with data but no behaviour.
 */
#include "race/SpawnpointContainer.h"

namespace Brumo {
RL_COMPONENT(SpawnpointContainer, "SpawnpointContainer");
}
