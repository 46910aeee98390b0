#pragma once
// The speed readout: the active player car's speed on the 3D text of the same object, "87\nKMH".
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class SpeedCalculator : public Component {
public:
    float KMPH = 0.0f;  // the speed read last, km/h
    template <class V> void Fields(V& v) { v("KMPH", KMPH); }
    void Update() override;
};
