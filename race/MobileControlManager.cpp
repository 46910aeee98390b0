#include "race/MobileControlManager.h"

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "race/InputManager.h"
#include "race/PlayerControl.h"
#include "race/RaceManager.h"
#include "race/RacePrefKeys.h"
#include "race/UIButton.h"

namespace Brumo {

RL_COMPONENT(MobileControlManager, "MobileControlManager");

void MobileControlManager::Awake() {
    instance = this;
    if (!Prefs::HasKey(PrefKeys::MobileControlType)) Prefs::Set(PrefKeys::MobileControlType, "Touch");
}

void MobileControlManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void MobileControlManager::Start() {
    // In a race the player's racer usually does not exist yet; its PlayerControl wires itself when it
    // starts.
    if (!playerControl) playerControl = FindObjectOfType<PlayerControl>();
    if (PlayerControl* control = playerControl.get()) Wire(control);
}

void MobileControlManager::Wire(PlayerControl* control) {
    playerControl = control;
    SetMobileUiButtons();
    UpdateControls(control);
}

void MobileControlManager::SetMobileUiButtons() {
    InputManager* im = InputManager::instance.get();
    if (!im || !playerControl) return;
    // Only the buttons shown now count: a button of the layout just hidden would hold its last value.
    InputManager::MobileInput& m = im->mobileInput;
    m = {};
    for (UIButton* b : gameObject()->GetComponentsInChildren<UIButton>()) {
        if (!b->isActiveAndEnabled()) continue;
        switch (b->buttonAction) {
            case UIButton::ButtonAction::Accelerate: m.accelerate = b; break;
            case UIButton::ButtonAction::Brake: m.brake = b; break;
            case UIButton::ButtonAction::Handbrake: m.handBrake = b; break;
            case UIButton::ButtonAction::SteerLeft: m.steerLeft = b; break;
            case UIButton::ButtonAction::SteerRight: m.steerRight = b; break;
            case UIButton::ButtonAction::Nitro: m.nitro = b; break;
            case UIButton::ButtonAction::Respawn: {
                Ref<PlayerControl> control = playerControl;
                b->onClick = [control] {
                    if (PlayerControl* c = control.get()) c->Respawn();
                };
                break;
            }
            case UIButton::ButtonAction::Pause:
                b->onClick = [] {
                    // The race panels' pause toggle comes with the race UI; until then the race pauses itself.
                    if (RaceManager* rm = RaceManager::instance.get()) rm->PauseRace();
                };
                break;
            case UIButton::ButtonAction::SwitchCamera: b->onClick = &PlayerControl::RequestCameraSwitch; break;
        }
    }
}

void MobileControlManager::UpdateControls(PlayerControl* control) {
    if (!control) return;
    const std::string type = Prefs::Get(PrefKeys::MobileControlType);
    if (type != "Touch" && type != "Tilt") return;  // anything else leaves the scene as it is
    const bool touch = type == "Touch";
    if (GameObject* p = touchPanel.get()) p->SetActive(touch);
    if (GameObject* p = tiltPanel.get()) p->SetActive(!touch);
    control->mobileSteerType = touch ? PlayerControl::MobileSteerType::TouchSteer : PlayerControl::MobileSteerType::TiltToSteer;
    // The layout just switched: the buttons of the panel now shown are the ones to read.
    SetMobileUiButtons();
}

}  // namespace Brumo
