/*
 * Turns the pedals held below this object into on/off flags and keeps the steering mode in step
 * with the stored preference.
 */
#include "vehicles/TouchControls.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "vehicles/PlayerDriver.h"
#include "vehicles/TouchPedal.h"
#include "vehicles/VehiclePrefKeys.h"

RL_COMPONENT(TouchControls, "TouchControls");

// The child pedals are gathered afresh on each call. Each held pedal sets its own flag, so left
// and right can both be true.
TouchControls::State TouchControls::Read() const {
    State s;
    std::vector<TouchPedal*> pedals;
    gameObject()->GetComponentsInChildren(pedals);
    for (TouchPedal* p : pedals) {
        if (!p->held()) continue;
        switch (p->control) {
            case TouchPedal::Control::Gas: s.gas = true; break;
            case TouchPedal::Control::Brake: s.brake = true; break;
            case TouchPedal::Control::Left: s.left = true; break;
            case TouchPedal::Control::Right: s.right = true; break;
            case TouchPedal::Control::Handbrake: s.handbrake = true; break;
        }
    }
    return s;
}

void TouchControls::Awake() {
    // With no stored mode, controlIndex keeps the value it already has.
    if (!Prefs::HasKey(PrefKeys::SteerControl)) return;
    int stored = Prefs::Get(PrefKeys::SteerControl);
    if (stored < TouchButtons || stored > SteeringWheel)
        Log::Warning("Stored steering mode {} is out of range (0 to 2); using touch buttons", stored);
    SetControlIndex(stored);
}

void TouchControls::ChangeControl() {
    // mode() maps an out-of-range index to 0 before the step, so 7 becomes 1, while 2 wraps to 0.
    controlIndex = (mode() + 1) % 3;
    Prefs::Set(PrefKeys::SteerControl, controlIndex);
}

void TouchControls::SetControlIndex(int index) { controlIndex = index >= TouchButtons && index <= SteeringWheel ? index : TouchButtons; }

// Only an empty link is filled, so a driver that already has controls keeps them.
void TouchControls::Start() {
    // Whichever starts first, the player's driver or the controls, the two find each other.
    for (PlayerDriver* d : FindObjectsOfType<PlayerDriver>())
        if (!d->touchControls) d->touchControls = this;
}
