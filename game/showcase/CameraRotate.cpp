/*
 * Turns and zooms a camera around a target, easing towards the wanted values frame by frame. Init
 * places the camera and sets the angles and distances; it runs on enabling and again at the start,
 * and LateUpdate does nothing before it. The idle spin only raises the wanted yaw, and the
 * rotation follows by interpolation.
 */
#include "game/showcase/CameraRotate.h"

#include "platform/input/Input.h"

RL_COMPONENT(CameraRotate, "CameraRotate");

void CameraRotate::OnEnable() { Init(); }
void CameraRotate::Start() { Init(); }

void CameraRotate::Init() {
    Transform* t = transform();
    if (!targetObject) {
        // The new object is stored as the target, so a later Init reuses it.
        GameObject* go = GameObject::Create("Cam Target");
        go->transform()->SetPosition(t->position() + t->forward() * averageDistance);
        targetObject = go;
    }
    currentDistance = desiredDistance = averageDistance;
    xDeg = Vec3::Angle(Vec3::right(), t->right());
    yDeg = Vec3::Angle(Vec3::up(), t->up());
    t->SetPosition(targetObject->transform()->position() - (t->rotation() * Vec3::forward() * currentDistance + targetOffset));
    initialised_ = true;
}

void CameraRotate::LateUpdate() {
    if (!initialised_ || !targetObject) return;
    constexpr float kStep = 0.02f;
    idleTimer += kStep;
    if (rotateOnOff > 0 && idleTimer > rotateOnOff) {
        // The spin eases in: from 0 the first step adds 0.02 * 0.005 = 0.0001, and the steps grow
        // until the factor reaches 1.
        idleSmooth = Mathf::Clamp01(idleSmooth + (idleSmooth + kStep) * 0.005f);
        xDeg += xSpeed * 0.001f * idleSmooth;
    }
    if (yDeg < -360) yDeg += 360;
    if (yDeg > 360) yDeg -= 360;
    yDeg = Mathf::Clamp(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    Transform* t = transform();
    Quat desired = Quat::Euler(yDeg, xDeg, 0);
    // With the default dampening of 5 the factor is 5 * 0.02 * 2 = 0.2, a fifth of the way per
    // frame.
    Quat rotation = Quat::Lerp(t->rotation(), desired, zoomDampening * kStep * 2);
    t->SetRotation(rotation);
    desiredDistance -= Input::GetAxis("Mouse ScrollWheel") * kStep * zoomSpeed * std::abs(desiredDistance);
    desiredDistance = Mathf::Clamp(desiredDistance, minDistance, maxDistance);
    currentDistance = Mathf::Lerp(currentDistance, desiredDistance, zoomDampening * kStep);
    t->SetPosition(targetObject->transform()->position() - (rotation * Vec3::forward() * currentDistance + targetOffset));
}
