/*
 * Keeps the ids of the pointers pressing a pedal, each at most once; lifting an id not listed
 * changes nothing.
 */
#include "vehicles/TouchPedal.h"

#include <algorithm>

RL_COMPONENT(TouchPedal, "TouchPedal");

void TouchPedal::OnPointerDown(PointerEventData& e) {
    if (std::find(pointers_.begin(), pointers_.end(), e.pointerId) == pointers_.end()) pointers_.push_back(e.pointerId);
}

void TouchPedal::OnPointerUp(PointerEventData& e) { std::erase(pointers_, e.pointerId); }

void TouchPedal::OnDisable() { pointers_.clear(); }
