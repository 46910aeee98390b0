/*
 * Registers the Checkpoint component under its name; it has no behaviour here.
 */
#include "race/Checkpoint.h"

namespace Brumo {
RL_COMPONENT(Checkpoint, "Checkpoint");
}
