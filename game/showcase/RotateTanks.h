#pragma once
// A turntable: turns its object about the world vertical at `speed` degrees per game second.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class RotateTanks : public Component {
public:
    float speed = 0;
    template <class V> void Fields(V& v) { v("speed", speed); }
    void Update() override { transform()->Rotate({0, speed * Time::deltaTime(), 0}, true); }
};
