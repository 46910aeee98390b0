/*
 * Update decides whether a drag is on; LateUpdate adds the drag to the goal angles velX and velY,
 * eases the shown angles x and y after them, and places the camera behind the target.
 */
#include "game/showcase/MenuCamera.h"

#include "platform/input/Input.h"

RL_COMPONENT(MenuCamera, "MenuCamera");

namespace {
float Wrap(float a) {
    if (a < -360) a += 360;
    if (a > 360) a -= 360;
    return a;
}
}  // namespace

void MenuCamera::Start() {
    canOrbit = true;
    newDistance = distance;
    // x and y start at 0, so the camera eases to these angles by itself before anyone drags.
    velX = -4;
    velY = 8;
    allowTouchOrbit = true;
}

void MenuCamera::Update() {
    // The mouse's right button stands for the second fire button of a desktop.
    orbit = touch ? Input::touches().size() == 1 : Input::GetMouseButton(1);
}

void MenuCamera::LateUpdate() {
    if (!target) return;
    if (canOrbit && orbit) {
        if (touch) {
            const auto& ts = Input::touches();
            if (!ts.empty() && ts[0].phase == TouchPhase::Moved) {
                velX += ts[0].deltaPosition.x * xSpeed * 0.02f;
                velY -= ts[0].deltaPosition.y * ySpeed * 0.02f;
            }
        } else {
            velX += Input::GetAxis("Mouse X") * xSpeed * 0.02f;
            velY -= Input::GetAxis("Mouse Y") * ySpeed * 0.02f;
        }
    }
    // Serves as the share of the gap closed this frame: at 0.02 s it is a fiftieth, and the clamp
    // makes a frame longer than a second land on the goal instead of passing it.
    const float dt = Mathf::Clamp01(Time::deltaTime());
    y = Mathf::Lerp(y, velY, dt);
    x = Mathf::Lerp(x, velX, dt);
    y = Mathf::Clamp(Wrap(y), yMinLimit, yMaxLimit);
    velY = Mathf::Clamp(Wrap(velY), yMinLimit, yMaxLimit);
    newDistance = Mathf::Clamp(newDistance, distanceMin, distanceMax) - Input::GetAxis("Mouse ScrollWheel") * zoomMultiplier;
    distance = Mathf::Lerp(distance, newDistance, dt);
    Quat rotation = Quat::Euler(y, x, 0);
    transform()->SetRotation(rotation);
    transform()->SetPosition(rotation * Vec3(0, 0, -distance) + target->transform()->position());
}
