#pragma once
// One on-screen driving button. A press turns into a value that ramps up at `inputSensitivity` per second
// while a pointer holds it and back down as fast once released (scaled time: it freezes in a pause), so a
// tap steers a little and a held button steers fully. Holding is the shared on-screen hold (TouchHold):
// several fingers may hold it, and it lets go when the last one lifts or when the button is switched off.
// The one-shot buttons (respawn, camera, pause) run the handler MobileControlManager gives them on a click.
#include <functional>

#include "platform/data/Registry.h"
#include "vehicles/TouchHold.h"

namespace Brumo {

class UIButton : public TouchHold, public PointerClickHandler {
public:
    enum class ButtonAction {
        Accelerate = 0, Brake = 1, Handbrake = 2, SteerLeft = 3, SteerRight = 4, Nitro = 5, SwitchCamera = 6,
        Respawn = 7, Pause = 8
    };
    ButtonAction buttonAction = ButtonAction::Accelerate;
    float inputValue = 0;          // 0..1, what the player's control reads
    float inputSensitivity = 1.5f; // units of inputValue per second
    bool buttonPressed = false;    // a pointer holds the button
    std::function<void()> onClick; // set by MobileControlManager for the one-shot actions

    template <class V> void Fields(V& v) {
        v("buttonAction", buttonAction);
        v("inputSensitivity", inputSensitivity);
    }

    void Update() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& e) override;

    // One frame of the ramp: towards 1 while pressed, towards 0 while released, clamped to 0..1.
    static float Ramp(float value, bool pressed, float sensitivity, float dt);

protected:
    void HoldChanged(bool held) override { buttonPressed = held; }
};

}  // namespace Brumo

RL_ENUM_NAMES(Brumo::UIButton::ButtonAction, "Accelerate", "Brake", "Handbrake", "SteerLeft", "SteerRight", "Nitro",
              "SwitchCamera", "Respawn", "Pause");
