#include "race/Brakezone.h"

namespace Brumo {

RL_COMPONENT(Brakezone, "Brakezone");

}  // namespace Brumo
