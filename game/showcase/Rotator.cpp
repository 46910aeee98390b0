/*
 * Update chooses between the idle turn and the drag by the pressed flag, which the pointer
 * handlers set; a press also seeds lastPosition, so the first drag frame has no jump.
 */
#include "game/showcase/Rotator.h"

#include <cmath>

#include "platform/input/Input.h"
#include "platform/render/Camera.h"

RL_COMPONENT(Rotator, "Rotator");

void Rotator::Update() {
    GameObject* obj = objectToRotate.get();
    if (!obj) return;
    Transform* t = obj->transform();
    if (!pressed) {
        t->Rotate({0, autoRotateSpeed * Time::deltaTime(), 0});
    } else {
        Vec2 p = Input::mousePosition();
        float dx = lastPosition.x - p.x, dy = lastPosition.y - p.y;
        float len = std::sqrt(dx * dx + dy * dy);
        // Only the direction of the movement counts, not its length: 3 left and 4 down gives 3 / 5
        // = 0.6. A still pointer gives 0 and avoids dividing by zero.
        rotateAmount = len <= 0.00001f ? 0.0f : dx / len;
        t->Rotate({0, rotateAmount * rotateSpeed * Time::deltaTime(), 0});
        lastPosition = {p.x, p.y, 0};
    }
    if (doZoom)
        if (Camera* cam = obj->GetComponent<Camera>())
            cam->fieldOfView -= Input::GetAxis("Mouse ScrollWheel") * zoomSpeed * Time::deltaTime();
}

void Rotator::OnPointerDown(PointerEventData& e) {
    pressed = true;
    lastPosition = {e.position.x, e.position.y, 0};
}

void Rotator::OnPointerUp(PointerEventData&) {
    pressed = false;
    lastPosition = {0, 0, 0};
}
