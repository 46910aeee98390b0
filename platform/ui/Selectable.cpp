/*
 * Counts the pointers pressing and hovering over a widget and turns those counts, with its
 * interactable state, into a tint once per LateUpdate. The handlers only change counts, so the
 * colour follows later in the frame.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
    EventSystem::Get();
}

void Selectable::SetInteractable(bool on) {
    interactable_ = on;
    if (!on) pressCount_ = 0;
}

bool Selectable::IsInteractable() const {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    // The walk starts at the widget's own object; a disabled CanvasGroup blocks nothing.
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* g = t->gameObject()->GetComponent<CanvasGroup>())
            if (g->isActiveAndEnabled() && !g->interactable) return false;
    return true;
}

void Selectable::OnDisable() {
    pressCount_ = 0;
    hoverCount_ = 0;
}

void Selectable::LateUpdate() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    // The order sets priority: disabled beats pressed, and pressed beats highlighted.
    if (!IsInteractable()) g->tint = colors.disabledColor;
    else if (pressCount_ > 0) g->tint = colors.pressedColor;
    else if (hoverCount_ > 0) g->tint = colors.highlightedColor;
    else g->tint = colors.normalColor;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) ++pressCount_;
}
// A release can follow a reset by SetInteractable or OnDisable, so the count stops at 0.
void Selectable::OnPointerUp(PointerEventData&) { pressCount_ = std::max(0, pressCount_ - 1); }
void Selectable::OnPointerEnter(PointerEventData&) { ++hoverCount_; }
void Selectable::OnPointerExit(PointerEventData&) { hoverCount_ = std::max(0, hoverCount_ - 1); }
