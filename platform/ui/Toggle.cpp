/*
 * Keeps the graphic's active state matched to isOn_; a click goes through SetIsOn, which stores
 * and shows the new state before the handlers run.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/GameObject.h"

RL_COMPONENT(Toggle, "Toggle");

void Toggle::Start() { ShowGraphic(); }

void Toggle::ShowGraphic() {
    if (GameObject* g = graphic.get()) g->SetActive(isOn_);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    ShowGraphic();
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ShowGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn_);
}
