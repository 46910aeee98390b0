#pragma once
// An orbit camera with a slow idle spin and wheel zoom, for showcase screens. It steps with a fixed 0.02
// per frame (not the frame time), so the spin's speed follows the frame rate, as the showcase screens were
// tuned for.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class CameraRotate : public Component {
public:
    Ref<GameObject> targetObject;  // orbited; a "Cam Target" in front of the camera when missing
    Vec3 targetOffset{0, 0, 0};
    float averageDistance = 5, maxDistance = 20, minDistance = 0.6f;
    float xSpeed = 200, ySpeed = 200;
    int yMinLimit = -80, yMaxLimit = 80;
    float zoomSpeed = 40, zoomDampening = 5;
    float rotateOnOff = 1;  // seconds of the fixed step before the idle spin starts; 0 = never
    float xDeg = 0, yDeg = 0, currentDistance = 0, desiredDistance = 0, idleTimer = 0, idleSmooth = 0;

    template <class V> void Fields(V& v) {
        v("targetObject", targetObject);
        v("targetOffset", targetOffset);
        v("averageDistance", averageDistance);
        v("maxDistance", maxDistance);
        v("minDistance", minDistance);
        v("xSpeed", xSpeed);
        v("ySpeed", ySpeed);
        v("yMinLimit", yMinLimit);
        v("yMaxLimit", yMaxLimit);
        v("zoomSpeed", zoomSpeed);
        v("zoomDampening", zoomDampening);
        v("rotateOnOff", rotateOnOff);
    }
    void OnEnable() override;
    void Start() override;
    void LateUpdate() override;

private:
    void Init();
    bool initialised_ = false;
};
