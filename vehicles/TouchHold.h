#pragma once
// An on-screen driving control held by pointers: fingers on a phone, the mouse on a desktop. Several
// fingers may hold it at once; it lets go when the last of them lifts, or when the control is switched
// off (a paused game hides the controls, and a hidden control must not stay held). The ramp car's
// TouchPedal and the race's UIButton are the two kinds; what a hold means is theirs to say.
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/EventSystem.h"

class TouchHold : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnDisable() override;
    bool held() const { return !pointers_.empty(); }

protected:
    // Called after every pointer-down and pointer-up and when the control is switched off, with whether a
    // pointer still holds it.
    virtual void HoldChanged(bool held) {}

private:
    std::vector<int> pointers_;  // the pointer ids holding the control, in the order they pressed
};
