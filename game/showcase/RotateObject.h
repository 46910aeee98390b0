#pragma once
// Spins its object by `rotationAngle` x `speed` degrees per second about its own axes, in physics steps.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class RotateObject : public Component {
public:
    Vec3 rotationAngle{0, 0, 0};
    float speed = 0;
    template <class V> void Fields(V& v) {
        v("rotationAngle", rotationAngle);
        v("speed", speed);
    }
    void FixedUpdate() override {
        const Vec3 e = rotationAngle * (speed * Time::deltaTime());
        transform()->SetLocalRotation(transform()->localRotation() * Quat::Euler(e.x, e.y, e.z));
    }
};
