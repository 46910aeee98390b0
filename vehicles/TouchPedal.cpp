#include "vehicles/TouchPedal.h"

#include <algorithm>

RL_COMPONENT(TouchPedal, "TouchPedal");

void TouchPedal::OnPointerDown(PointerEventData& e) {
    if (std::find(pointers_.begin(), pointers_.end(), e.pointerId) == pointers_.end()) pointers_.push_back(e.pointerId);
    Apply(true);
}

void TouchPedal::OnPointerUp(PointerEventData& e) {
    std::erase(pointers_, e.pointerId);
    if (pointers_.empty()) Apply(false);
}

void TouchPedal::OnDisable() {
    pointers_.clear();
    Apply(false);
}

void TouchPedal::Apply(bool down) {
    PlayerCar::TouchState& t = PlayerCar::touch();
    switch (control) {
        case Control::Gas: t.gas = down; break;
        case Control::Brake: t.brake = down; break;
        case Control::Left: t.left = down; break;
        case Control::Right: t.right = down; break;
        case Control::Handbrake: t.handbrake = down; break;
    }
}
