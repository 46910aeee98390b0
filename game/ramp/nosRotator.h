#pragma once
// Spins a pick-up about its own vertical axis.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class nosRotator : public Component {
public:
    float rotateSpeed = 0.0f;  // degrees per second (scene data)
    template <class V> void Fields(V& v) { v("rotateSpeed", rotateSpeed); }
    void Update() override;
};
