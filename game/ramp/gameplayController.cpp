/*
 * Switches the driving controls' object on race events and clears two ad banners off the screen.
 * Start subscribes to the race manager found at that moment; in a scene without one, the controls
 * change only through outside calls to trueCarController and falseCarController.
 */
#include "game/ramp/gameplayController.h"

#include "ads/AdManager.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"

RL_COMPONENT(gameplayController, "gameplayController");

void gameplayController::Awake() { instance = this; }

void gameplayController::OnDestroy() {
    // A newer instance may already hold the slot, so only the current holder clears it.
    if (instance.get() == this) instance = nullptr;
}

void gameplayController::Start() {
    instance = this;
    if (Brumo::RaceManager* race = Brumo::RaceManager::instance.get()) {
        using State = Brumo::RaceManager::RaceState;
        Brumo::RaceEvents& events = race->events();
        started_ = events.started.Subscribe(this, [this](const Brumo::RaceStarted&) { trueCarController(); });
        // Only the step from Paused to Racing brings the controls back; leaving Paused for another
        // state keeps them off.
        stateChanged_ = events.stateChanged.Subscribe(this, [this](const Brumo::RaceStateChanged& e) {
            if (e.to == State::Paused) falseCarController();
            else if (e.from == State::Paused && e.to == State::Racing) trueCarController();
        });
        completed_ = events.completed.Subscribe(this, [this](const Brumo::RaceCompleted&) { falseCarController(); });
    }
    HideAds();
    // Invoke counts game time, so a pause postpones these repeats.
    Invoke(&gameplayController::HideAds, 2.0f);
    Invoke(&gameplayController::HideAds, 5.0f);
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
