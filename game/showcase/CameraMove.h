#pragma once
// A touch orbit camera with pinch zoom (the finish and garage views); it moves only while `canDrag`.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class CameraMove : public Component {
public:
    Ref<GameObject> target;  // the orbited object; unless isGarage, the player's vehicle 0.3 s after the start
    float distance = 7.5f;
    int cameraSpeed = 5;
    float xSpeed = 175, ySpeed = 75, pinchSpeed = 1;
    float lastDist = 0, curDist = 0;
    int yMinLimit = 10, yMaxLimit = 80;
    float xLimMin = -90, xLimMax = 140;  // kept as configuration; not applied
    float minDistance = 0.5f, maxDistance = 7.5f;
    float x = 0, y = 0;
    bool canDrag = false;
    bool isGarage = false;
    float newXValue = -15;  // kept as configuration; not applied
    float yOffset = 0;

    template <class V> void Fields(V& v) {
        v("target", target);
        v("distance", distance);
        v("cameraSpeed", cameraSpeed);
        v("xSpeed", xSpeed);
        v("ySpeed", ySpeed);
        v("pinchSpeed", pinchSpeed);
        v("yMinLimit", yMinLimit);
        v("yMaxLimit", yMaxLimit);
        v("xLimMin", xLimMin);
        v("xLimMax", xLimMax);
        v("minDistance", minDistance);
        v("maxDistance", maxDistance);
        v("canDrag", canDrag);
        v("isGarage", isGarage);
        v("newXValue", newXValue);
        v("yOffset", yOffset);
    }
    void Start() override;
    void Update() override;

private:
    Routine Begin();
    static GameObject* PlayerVehicle();
};
