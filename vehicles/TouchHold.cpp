/*
 * Tracks which pointers press a control and passes the hold state to HoldChanged.
 */
#include "vehicles/TouchHold.h"

#include <algorithm>

void TouchHold::OnPointerDown(PointerEventData& e) {
    // Each id is stored once.
    if (std::find(pointers_.begin(), pointers_.end(), e.pointerId) == pointers_.end()) pointers_.push_back(e.pointerId);
    HoldChanged(true);
}

void TouchHold::OnPointerUp(PointerEventData& e) {
    std::erase(pointers_, e.pointerId);
    HoldChanged(held());
}

void TouchHold::OnDisable() {
    pointers_.clear();
    HoldChanged(false);
}
