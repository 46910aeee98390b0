#include "game/ramp/UI_Manager.h"

#include <nlohmann/json.hpp>
#include <string>

#include "ads/AdManager.h"
#include "game/GamePrefKeys.h"
#include "game/ramp/MegaRampHandler.h"
#include "game/ramp/RampRules.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Text.h"

RL_COMPONENT(UI_Manager, "UI_Manager");

namespace {
Orvel::AdManager* Ads() { return Singleton<Orvel::AdManager>::Instance(); }
}  // namespace

void UI_Manager::Awake() {
    instance = this;
    if (Orvel::AdManager* ads = Ads()) {
        if (ads->ShowAdsForTimeCheck()) ads->ShowBanner02();
        ads->HideBanner();
        ads->HideAdmobBannerRectangle();
    }
}

void UI_Manager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void UI_Manager::LevelComplete(float delay) {
    if (result_ != Result::None) return;
    result_ = Result::Complete;
    Invoke(&UI_Manager::ShowLevelComplete, delay);
}

void UI_Manager::LevelFailed(float delay) {
    if (result_ != Result::None) return;
    result_ = Result::Failed;
    Invoke(&UI_Manager::ShowLevelFailed, delay);
}

void UI_Manager::StopTimeAndAudio() {
    Time::SetTimeScale(0.0f);
    AudioListener::SetPause(true);
}

void UI_Manager::StartTimeAndAudio() {
    Time::SetTimeScale(1.0f);
    AudioListener::SetPause(false);
}

void UI_Manager::ShowLevelComplete() {
    if (resultShown_) return;
    resultShown_ = true;
    result_ = Result::Complete;
    StopTimeAndAudio();
    if (GameObject* p = completePanel.get()) p->SetActive(true);

    reward_ = RampRules::DrawReward(Engine::current()->random);
    if (Text* t = rewardAmount.get()) t->text = std::to_string(reward_);

    // The unlock counts level buttons. The level handler knows which level was really played (a stored
    // index out of range plays level 0); without one the stored values are read as they are.
    MegaRampHandler* handler = MegaRampHandler::instance.get();
    std::string mode = handler ? handler->mode()
                               : Prefs::Get(PrefKeys::Mode);
    int button = handler ? handler->LevelButton()
                         : RampRules::ButtonIndex(mode, Prefs::Get(PrefKeys::LevelKeyFor(mode), 0));
    const PrefKeys::IntKey& unlockKey = PrefKeys::LevelUnlockKeyFor(mode);
    int unlock = Prefs::Get(unlockKey, 0);
    if (std::optional<int> raised = RampRules::RaisedUnlock(button, unlock)) {
        unlock = *raised;
        Prefs::Set(unlockKey, unlock);
    }

    nlohmann::json& r = Engine::current()->report();
    r["result"] = "complete";
    r["reward"] = reward_;
    r["unlock"] = unlock;
}

void UI_Manager::ShowLevelFailed() {
    if (resultShown_) return;
    resultShown_ = true;
    result_ = Result::Failed;
    StopTimeAndAudio();
    if (GameObject* p = failedPanel.get()) p->SetActive(true);
    Engine::current()->report()["result"] = "failed";
}

void UI_Manager::PauseBtnCallback() {
    // A result panel already holds the game; pausing on top of it would let resume start the time again.
    if (resultShown_ || leaving_ || paused_) return;
    paused_ = true;
    StopTimeAndAudio();
    if (GameObject* p = pausePanel.get()) p->SetActive(true);
    if (Orvel::AdManager* ads = Ads(); ads && ads->ShowAdsForTimeCheck()) {
        ads->ShowBanner();
        ads->ShowBanner02();
        ads->ShowAdmobBannerRectangle();
    }
}

void UI_Manager::ResumeBtnCallback() {
    if (!paused_ || leaving_) return;
    paused_ = false;
    StartTimeAndAudio();
    if (GameObject* p = pausePanel.get()) p->SetActive(false);
    if (Orvel::AdManager* ads = Ads()) {
        ads->HideAdmobBannerRectangle();
        ads->HideBanner();
    }
}

void UI_Manager::NextBtnCallback() { LeaveToMenu(); }

void UI_Manager::HomeBtnCallback() { LeaveToMenu(); }

void UI_Manager::LeaveToMenu() {
    if (leaving_) return;
    leaving_ = true;
    StartTimeAndAudio();
    if (GameObject* p = LoadingPanel.get()) p->SetActive(true);
    if (Orvel::AdManager* ads = Ads()) ads->ShowGarage = true;
    StartRoutine(LoadMenu());
}

Routine UI_Manager::LoadMenu() {
    // One frame with the loading panel on screen, then the menu loads behind it.
    co_await NextFrame();
    std::shared_ptr<AsyncOperation> op = Engine::current()->LoadSceneAsync(kMenuScene);
    auto loaded = [op] { return op->isDone; };  // named: see WaitUntil in platform/core/Routine.h
    co_await WaitUntil(loaded);
    if (op->failed) {
        // The menu could not be loaded: give the panels back rather than leave the player on the loading
        // screen.
        Log::Error("The menu scene could not be loaded; staying in the level");
        if (GameObject* p = LoadingPanel.get()) p->SetActive(false);
        leaving_ = false;
    }
}

void UI_Manager::RestartBtnCallback() {
    if (leaving_) return;
    leaving_ = true;
    StartTimeAndAudio();
    Engine& engine = *Engine::current();
    if (!engine.LoadScene(engine.activeScene().buildIndex)) leaving_ = false;
}
