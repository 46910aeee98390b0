#pragma once
// The on-screen driving controls of a scene: a UI object whose TouchPedal children are held by fingers
// (or the mouse), and the phone's control mode (touch buttons, tilt, steering wheel) that the
// control-mode button cycles. It is a device like the keyboard: the player's driver reads it.
#include <vector>

#include "platform/core/Component.h"
#include "platform/data/Registry.h"

class TouchPedal;

class TouchControls : public Component {
public:
    // What the phone's controls look like. The mode cycles TouchButtons -> Tilt -> SteeringWheel -> ...
    enum Mode { TouchButtons = 0, Tilt = 1, SteeringWheel = 2 };
    int32_t controlIndex = TouchButtons;

    template <class V> void Fields(V& v) { v("controlIndex", controlIndex); }
    static void Methods(MethodTable<TouchControls>& m) { m("ChangeControl", &TouchControls::ChangeControl); }

    struct State {
        bool gas = false, brake = false, left = false, right = false, handbrake = false;
    };
    // The pedals held now, below this object.
    State Read() const;
    // Advances the mode by one, wrapping from SteeringWheel back to TouchButtons.
    void ChangeControl();
    void SetControlIndex(int index);  // out of range: TouchButtons
    int mode() const { return controlIndex >= TouchButtons && controlIndex <= SteeringWheel ? controlIndex : TouchButtons; }

    // The steering mode the menu stored ("SteerControl") is the starting mode; a change is stored back.
    void Awake() override;
    void Start() override;
};
