#pragma once
// Orbits a target about the world vertical in unscaled time, so it keeps turning behind a result panel
// that stopped game time (the finish cameras).
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class CameraRotateArround : public Component {
public:
    Ref<GameObject> target;
    float speedMod = 50;  // degrees per second
    Vec3 point{0, 0, 0};
    template <class V> void Fields(V& v) {
        v("target", target);
        v("speedMod", speedMod);
    }
    void Start() override;
    void Update() override;
};
