#pragma once
// A drag turntable: the object turns by itself until a pointer goes down on the turntable area, then
// follows the pointer's horizontal drag; optionally the wheel zooms the object's camera.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/ui/EventSystem.h"

class Rotator : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    Ref<GameObject> objectToRotate;
    float rotateSpeed = 100, autoRotateSpeed = 5;
    bool doZoom = false;
    float zoomSpeed = 10, minFOV = 30, maxFOV = 70;  // the field of view limits are configuration only
    bool pressed = false;
    Vec3 lastPosition{0, 0, 0};
    float rotateAmount = 0;

    template <class V> void Fields(V& v) {
        v("objectToRotate", objectToRotate);
        v("rotateSpeed", rotateSpeed);
        v("autoRotateSpeed", autoRotateSpeed);
        v("doZoom", doZoom);
        v("zoomSpeed", zoomSpeed);
        v("minFOV", minFOV);
        v("maxFOV", maxFOV);
    }
    void Update() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
};
