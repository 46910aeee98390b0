/*
 * Keeps the steering choice and the auto drive flag in the preferences and shows them on toggles.
 * Start reads the stored values first; a steering or auto drive button then stores the new value,
 * updates the field and refreshes its toggles. The steering index is static, so it is shared by
 * all instances and outlives each of them. The ad methods do nothing without an ad manager.
 */
#include "game/shell/menuController.h"

#include "ads/AdManager.h"
#include "game/GamePrefKeys.h"
#include "game/shell/ToggleLabel.h"
#include "platform/app/Platform.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "vehicles/VehiclePrefKeys.h"

RL_COMPONENT(menuController, "menuController");

namespace {
Orvel::AdManager* Ads() { return Singleton<Orvel::AdManager>::Instance(); }
}  // namespace

void menuController::Start() {
    initialSettings();
    if (Orvel::AdManager* ads = Ads()) {
        ads->ShowBanner();
        ads->HideAdmobBannerRectangle();
    }
}

void menuController::initialSettings() {
    controllerIndex = Prefs::Get(PrefKeys::SteerControl);
    // An index outside 0 to 2 is kept, but the toggles stay as the scene set them.
    if (controllerIndex >= 0 && controllerIndex <= 2) ShowToggles(controllerIndex);
    // Auto drive is on when nothing is stored; otherwise only 1 means on.
    autoDrive = !Prefs::HasKey(PrefKeys::AutoMode) || Prefs::Get(PrefKeys::AutoMode, 0) == 1;
    ShowAutoDrive();
}

void menuController::ShowToggles(int index) {
    // Setting without notifying keeps a change event bound to a steering button from storing
    // another choice while the three are brought in line.
    if (Toggle* t = touchController.get()) t->SetIsOnWithoutNotify(index == 0);
    if (Toggle* t = gyroController.get()) t->SetIsOnWithoutNotify(index == 1);
    if (Toggle* t = steerController.get()) t->SetIsOnWithoutNotify(index == 2);
}

void menuController::ShowAutoDrive() {
    Toggle* t = autoDriveToggle.get();
    if (!t) return;
    t->SetIsOnWithoutNotify(autoDrive);
    ToggleLabel::Set(t, autoDrive);
}

void menuController::Choose(int index) {
    Prefs::Set(PrefKeys::SteerControl, index);
    controllerIndex = index;
    ShowToggles(index);
}

void menuController::touchCntrol() { Choose(0); }
void menuController::GyroControl() { Choose(1); }
void menuController::steerControl() { Choose(2); }
void menuController::setControllerIndex() { controllerIndex = Prefs::Get(PrefKeys::SteerControl, 0); }

void menuController::ToggleAutoDrive() {
    autoDrive = !autoDrive;
    Prefs::Set(PrefKeys::AutoMode, autoDrive ? 1 : 0);
    ShowAutoDrive();
}

void menuController::GameExit() { Application::Quit(); }

void menuController::showRewarded() {
    if (Orvel::AdManager* ads = Ads()) ads->ExecuteSequence_Rewarded(0);
}

void menuController::BannerRectShow(bool b) {
    Orvel::AdManager* ads = Ads();
    if (!ads) return;
    if (b) ads->ShowAdmobBannerRectangle();
    else ads->HideAdmobBannerRectangle();
    // The second banner is asked for whichever way the rectangle goes.
    ads->ShowBanner02();
}

void menuController::ShowExitAd() {
    if (Orvel::AdManager* ads = Ads()) ads->ExecuteSequence_Interstitial(0);
}
