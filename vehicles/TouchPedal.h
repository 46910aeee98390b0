#pragma once
// A pedal of the ramp car's on-screen controls: held while a pointer is down on it (TouchHold). The pedals
// of a scene sit below its TouchControls, which the player's driver reads.
#include "platform/data/Registry.h"
#include "vehicles/TouchHold.h"

class TouchPedal : public TouchHold {
public:
    enum class Control { Gas, Brake, Left, Right, Handbrake };
    Control control = Control::Gas;
    template <class V> void Fields(V& v) { v("control", control); }
};
RL_ENUM_NAMES(TouchPedal::Control, "Gas", "Brake", "Left", "Right", "Handbrake");
