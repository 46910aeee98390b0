#pragma once
// A one-shot effect that removes its own object 3 s (game time) after it first runs.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class destroyParticle : public Component {
public:
    static constexpr float kLifetime = 3.0f;
    void Start() override;
};
