/*
 * Orbits a target from touch and mouse input. The state is two angles and a distance: Begin takes
 * the angles from the camera's rotation, and Update changes all three from input, then derives the
 * goal position and the rotation from them. Outside the garage, the player's vehicle replaces the
 * configured target after a short wait.
 */
#include "game/showcase/CameraMove.h"

#include "game/ramp/MegaRampHandler.h"

#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "race/RaceManager.h"

RL_COMPONENT(CameraMove, "CameraMove");

void CameraMove::Start() { StartRoutine(Begin()); }

Routine CameraMove::Begin() {
    Vec3 e = transform()->eulerAngles();
    // The components swap here: x holds the turn about the vertical axis and y the tilt, which is
    // why Update passes them to Euler as (y, x, 0).
    x = e.y;
    y = e.x;
    if (Rigidbody* body = GetComponent<Rigidbody>()) {
        // Physics must not turn the camera, since Update sets its rotation itself.
        body->constraints.freezeRotationX = body->constraints.freezeRotationY = body->constraints.freezeRotationZ = true;
    }
    co_await WaitSeconds(0.3f);
    if (!isGarage) target = PlayerVehicle();
}

GameObject* CameraMove::PlayerVehicle() {
    // The ramp level's car, or the race's player racer (free drive runs a race too).
    if (MegaRampHandler* h = MegaRampHandler::instance.get())
        if (GameObject* car = h->currentCar.get()) return car;
    if (Brumo::RaceManager* rm = Brumo::RaceManager::instance.get()) return rm->player();
    return nullptr;
}

void CameraMove::Update() {
    if (!canDrag || !target || !GetComponent<Camera>()) return;
    // The wheel step grows with the distance: at 5, an axis value of 0.1 adds 0.5.
    distance = Mathf::Clamp(distance + Input::GetAxis("Mouse ScrollWheel") * distance, minDistance, maxDistance);
    const auto& touches = Input::touches();
    if (touches.size() == 1 && touches[0].phase == TouchPhase::Moved) {
        x += touches[0].deltaPosition.x * xSpeed * 0.02f;
        y -= touches[0].deltaPosition.y * ySpeed * 0.02f;
    } else if (touches.size() >= 2 && (touches[0].phase == TouchPhase::Moved || touches[1].phase == TouchPhase::Moved)) {
        // Fingers moving apart move the camera away.
        curDist = (touches[0].position - touches[1].position).Length();
        float v = (touches[0].deltaPosition - touches[1].deltaPosition).Length() * pinchSpeed / 10.0f;
        distance += curDist > lastDist ? v : -v;
        lastDist = curDist;
    }
    if (touches.size() == 2) {
        x += Input::GetAxis("Mouse X") * xSpeed * 0.02f;
        y -= Input::GetAxis("Mouse Y") * ySpeed * 0.02f;
    }
    if (y < -360) y += 360;
    if (y > 360) y -= 360;
    y = Mathf::Clamp(y, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    Quat rotation = Quat::Euler(y, x, 0);
    Vec3 goal = rotation * Vec3(0, 0, -distance) + target->transform()->position() + Vec3(0, yOffset, 0);
    Transform* t = transform();
    // cameraSpeed is a whole number, so the clamped factor is either 0 or 1: the default 5 becomes
    // 1 and puts the camera straight on the goal.
    t->SetPosition(Vec3::Lerp(t->position(), goal, Mathf::Clamp01(static_cast<float>(cameraSpeed))));
    t->SetRotation(rotation);
}
