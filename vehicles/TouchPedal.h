#pragma once
// An on-screen driving control: a UI element that is held while a pointer is down on it. Several pedals
// can be held at once by different fingers; each pedal remembers which pointers hold it and lets go when
// the last one lifts or when the pedal is disabled (a paused game hides the controls). The pedals of a
// scene sit below its TouchControls, which the player's driver reads.
#include <vector>

#include "platform/data/Registry.h"
#include "platform/ui/EventSystem.h"

class TouchPedal : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    enum class Control { Gas, Brake, Left, Right, Handbrake };
    Control control = Control::Gas;
    template <class V> void Fields(V& v) { v("control", control); }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnDisable() override;
    bool held() const { return !pointers_.empty(); }

private:
    std::vector<int> pointers_;
};
RL_ENUM_NAMES(TouchPedal::Control, "Gas", "Brake", "Left", "Right", "Handbrake");
