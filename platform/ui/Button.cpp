/*
 * Turns a pointer click into onClick, gated by IsInteractable through Press.
 */
#include "platform/ui/Button.h"

RL_COMPONENT(Button, "Button");

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
    if (IsInteractable()) onClick.Invoke();
}
