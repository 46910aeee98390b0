#pragma once
// The ramp scene's panels: level complete, level failed, pause, and the loading screen shown on the way
// out. The result and pause panels stop game time and pause all audio; every way out (resume, next, home,
// restart) starts time and audio again first. Completing a level shows a reward and advances the mode's
// unlock value.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Text;

class UI_Manager : public Component {
public:
    static inline Ref<UI_Manager> instance;
    static constexpr int kMenuScene = 1;  // build index of the menu ("CarMenu")

    Ref<GameObject> completePanel;
    Ref<GameObject> pausePanel;
    Ref<GameObject> failedPanel;
    Ref<GameObject> LoadingPanel;
    Ref<Text> rewardAmount;

    template <class V> void Fields(V& v) {
        v("completePanel", completePanel);
        v("pausePanel", pausePanel);
        v("failedPanel", failedPanel);
        v("LoadingPanel", LoadingPanel);
        v("rewardAmount", rewardAmount);
    }
    static void Methods(MethodTable<UI_Manager>& m) {
        m("LevelComplete", &UI_Manager::LevelComplete);
        m("LevelFailed", &UI_Manager::LevelFailed);
        m("PauseBtnCallback", &UI_Manager::PauseBtnCallback);
        m("ResumeBtnCallback", &UI_Manager::ResumeBtnCallback);
        m("NextBtnCallback", &UI_Manager::NextBtnCallback);
        m("HomeBtnCallback", &UI_Manager::HomeBtnCallback);
        m("RestartBtnCallback", &UI_Manager::RestartBtnCallback);
    }

    void Awake() override;
    void OnDestroy() override;

    // Schedule the complete (failed) panel `delay` game seconds from now. The first request of a run
    // wins; later ones are ignored, so a run shows one result.
    void LevelComplete(float delay);
    void LevelFailed(float delay);
    void ShowLevelComplete();
    void ShowLevelFailed();
    void PauseBtnCallback();
    void ResumeBtnCallback();
    // Next and home both leave for the menu, which then opens in the garage.
    void NextBtnCallback();
    void HomeBtnCallback();
    void RestartBtnCallback();

    enum class Result { None, Complete, Failed };
    Result result() const { return result_; }
    bool resultShown() const { return resultShown_; }
    bool paused() const { return paused_; }
    bool leaving() const { return leaving_; }
    int reward() const { return reward_; }

private:
    void StopTimeAndAudio();
    void StartTimeAndAudio();
    void LeaveToMenu();
    Routine LoadMenu();
    Result result_ = Result::None;
    bool resultShown_ = false;
    bool paused_ = false;
    bool leaving_ = false;
    int reward_ = 0;
};
