/*
 * Hides the banner ads when play starts and switches the PlayerControllerUI object on and off for
 * its callers.
 */
#include "game/gameplayController.h"

#include "ads/AdManager.h"

RL_COMPONENT(gameplayController, "gameplayController");

void gameplayController::Awake() { instance = this; }

void gameplayController::OnDestroy() {
    // Another instance may hold the slot by now, so only the registered one clears it.
    if (instance.get() == this) instance = nullptr;
}

void gameplayController::Start() {
    instance = this;
    HideAds();
    // The repeats catch a banner that appears after the first call.
    Invoke("HideAds", 2.0f);
    Invoke("HideAds", 5.0f);
}

void gameplayController::HideAds() {
    if (Orvel::AdManager* ads = Singleton<Orvel::AdManager>::Instance()) {
        ads->HideBanner();
        ads->HideAdmobBannerRectangle();
    }
}

void gameplayController::trueCarController() {
    if (GameObject* ui = PlayerControllerUI.get()) ui->SetActive(true);
}

void gameplayController::falseCarController() {
    if (GameObject* ui = PlayerControllerUI.get()) ui->SetActive(false);
}
