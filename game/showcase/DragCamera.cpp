/*
 * Looks for an unset camera mover only at the end of the frame, and disables the component when
 * the lookup finds none.
 */
#include "game/showcase/DragCamera.h"

#include "game/showcase/CameraMove.h"

RL_COMPONENT(DragCamera, "DragCamera");

Routine DragCamera::Begin() {
    co_await EndOfFrame();
    if (!cm)
        if (GameObject* orbit = GameObject::Find("Camera-4-Orbit")) cm = orbit->GetComponent<CameraMove>();
    if (!cm) SetEnabled(false);
}

void DragCamera::EnableDrag(bool state) {
    if (CameraMove* m = cm.get()) m->canDrag = state;
}
