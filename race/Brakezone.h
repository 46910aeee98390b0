#pragma once
// A speed limit for the AI: a trigger volume whose racers driven by OpponentControl keep below
// `targetSpeed` while they are inside it (the player is not slowed). Placed before bends the AI takes
// too fast on its own.
#include "platform/data/Registry.h"

namespace Brumo {

class Brakezone : public Component {
public:
    float targetSpeed = 50;  // km/h: the vehicle's speed unit

    template <class V> void Fields(V& v) { v("targetSpeed", targetSpeed); }
};

}  // namespace Brumo
