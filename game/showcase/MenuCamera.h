#pragma once
// The garage's eased orbit camera: one finger (or the right mouse button) swings it round the target,
// the wheel zooms, and it eases towards where it was sent. Pointer areas over UI switch orbiting off.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class MenuCamera : public Component {
public:
    Ref<GameObject> target;
    float zoomMultiplier = 8, xSpeed = 120, ySpeed = 120;
    float yMinLimit = -20, yMaxLimit = 80, distanceMin = 0.5f, distanceMax = 15;
    float newDistance = 0;
    bool orbit = false, allowTouchOrbit = true, touch = false, canOrbit = true;
    float distance = 5, x = 0, y = 0, velX = 0, velY = 0;

    template <class V> void Fields(V& v) {
        v("target", target);
        v("zoomMultiplier", zoomMultiplier);
        v("xSpeed", xSpeed);
        v("ySpeed", ySpeed);
        v("yMinLimit", yMinLimit);
        v("yMaxLimit", yMaxLimit);
        v("distanceMin", distanceMin);
        v("distanceMax", distanceMax);
        v("touch", touch);
        v("distance", distance);
    }
    static void Methods(MethodTable<MenuCamera>& m) { m("MouseOverRectTransform", &MenuCamera::MouseOverRectTransform); }
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void MouseOverRectTransform(bool value) { canOrbit = value; }
};
