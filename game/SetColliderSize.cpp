#include "game/SetColliderSize.h"

#include "platform/physics/Collider.h"
#include "platform/ui/RectTransform.h"

RL_COMPONENT(SetColliderSize, "SetColliderSize");

void SetColliderSize::OnEnable() {
    BoxCollider* box = GetComponent<BoxCollider>();
    RectTransform* layout = GetComponent<RectTransform>();
    if (!box || !layout) return;
    // Before the first layout pass the rectangle is empty; the element's own size stands in for it.
    Rect r = layout->rect();
    Vec2 size = r.width > 0.0f || r.height > 0.0f ? Vec2{r.width, r.height} : layout->sizeDelta;
    box->size = {size.x, size.y, box->size.z};
    box->Refresh();
}
