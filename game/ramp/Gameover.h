#pragma once
// A game-over zone (the void or the water below the course): the car falling in fails the level, unless
// the run already has its result.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Gameover : public Component {
public:
    void OnTriggerEnter(Collider* other) override;
};
