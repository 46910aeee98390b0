#include "game/ramp/SetColliderSize.h"

#include "platform/physics/Collider.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

RL_COMPONENT(SetColliderSize, "SetColliderSize");

void SetColliderSize::OnEnable() {
    BoxCollider* box = GetComponent<BoxCollider>();
    RectTransform* layout = GetComponent<RectTransform>();
    if (!box || !layout) return;
    // The element may be enabled before the UI has laid it out this frame: lay the canvases out now. An
    // element outside any canvas has only its own size.
    Vec2 size = layout->sizeDelta;
    if (layout->canvas()) {
        EventSystem::Get()->Layout();
        Rect r = layout->rect();
        size = {r.width, r.height};
    }
    box->size = {size.x, size.y, box->size.z};
    box->Refresh();
}
