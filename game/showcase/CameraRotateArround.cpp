/*
 * Faces the target once at the start, then turns around its current position, so the orbit's
 * centre follows a moving target.
 */
#include "game/showcase/CameraRotateArround.h"

RL_COMPONENT(CameraRotateArround, "CameraRotateArround");

void CameraRotateArround::Start() {
    if (!target) return;
    point = target->transform()->position();
    transform()->LookAt(point);
}

void CameraRotateArround::Update() {
    if (!target) return;
    transform()->RotateAround(target->transform()->position(), Vec3::up(), Time::unscaledDeltaTime() * speedMod);
}
