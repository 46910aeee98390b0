// The end of a run: the finish and its camera, the game-over zones, the one result of a run, the reward
// and the unlock rules, the pause panel and the ways out.
#include <nlohmann/json.hpp>

#include "ads/AdManager.h"
#include "game/ramp/PlayerCarUtil.h"
#include "game/ramp/failcompletepanel.h"
#include "game/ramp/panelremoval.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/ramp/RampFixture.h"

namespace {

// A frame is 1/60 s, so the checks straddle both delays. After 3 frames (0.05 s) nothing has
// switched, after 7 (0.117 s) the cameras have; after 25 (0.417 s) time still runs, after 37
// (0.617 s) the panel is up. Moving a delay by more than these margins breaks the test.
TEST_F(RampTest, FinishSwitchesCamerasAfterATenthAndShowsTheCompletePanelHalfASecondAfterContact) {
    StartRun();
    GameObject* finishCam = Obj("Alpha")->transform()->Find("FinishCam")->gameObject();
    {
        LogCapture log;
        // The scene has Checkpoint1 and Checkpoint2 but nothing spelled CheckPoint. The finish
        // logs an error naming it and the run must still complete.
        Touch(In<FinishPoint>("m0", "Finish"), CarCollider());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "CheckPoint"));
    }
    Frames(3);  // 0.05 s
    EXPECT_FALSE(handler()->missionPass);
    EXPECT_TRUE(Obj("CameraRig")->activeSelf());
    Frames(4);  // 0.117 s
    EXPECT_TRUE(handler()->missionPass);
    EXPECT_FALSE(Level("rig")->activeSelf());
    EXPECT_TRUE(finishCam->activeSelf());
    EXPECT_FALSE(Level("complete")->activeSelf());
    Frames(18);  // 0.417 s
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(Level("complete")->activeSelf());
    Frames(12);  // 0.617 s: 0.4 s after the switch, which came on the first frame past 0.1 s
    GameObject* complete = Level("complete");
    EXPECT_TRUE(complete->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::pause());
    // The number on the panel and the one in the report must come from the same draw, so the text
    // is parsed and compared with the report below.
    int reward = std::stoi(complete->transform()->Find("Reward")->gameObject()->GetComponent<Text>()->text);
    EXPECT_GE(reward, 100);
    EXPECT_LE(reward, 999);
    EXPECT_EQ(engine_->report()["result"], "complete");
    EXPECT_EQ(engine_->report()["reward"], reward);
    EXPECT_EQ(Prefs::GetInt("mode_1_level_unlock"), 1);
    EXPECT_EQ(engine_->report()["unlock"], 1);
}

TEST_F(RampTest, ARunHasOneResult) {
    // The gaps place the second contact around the finish's two delays: 2 frames (0.033 s) is
    // before the camera switch at 0.1 s, 12 (0.2 s) and 20 (0.333 s) fall between the switch and
    // the panel. A gap of 0 runs no frame, so both contacts land at the same moment. The first
    // contact decides in all six cases.
    struct Case {
        const char* what;
        const char* first;   // "finish" or "void"
        const char* second;  // touched `gap` frames later
        int gap;
        const char* expected;
    } cases[] = {
        {"second finish contact within 0.1 s", "finish", "finish", 2, "complete"},
        {"second finish contact after the camera switch", "finish", "finish", 12, "complete"},
        {"game over right after the finish", "finish", "void", 2, "complete"},
        {"game over before the complete panel", "finish", "void", 20, "complete"},
        {"finish after falling into the void", "void", "finish", 0, "failed"},
        {"two game-over zones", "void", "void", 1, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs::DeleteAll();
        // The case before ended with time stopped by its result panel; at scale 0 the finish's
        // delays would not run out.
        Time::SetTimeScale(1.0f);
        StartRun();
        auto touch = [&](const char* what) {
            if (std::string(what) == "finish") Touch(In<FinishPoint>("m0", "Finish"), CarCollider());
            else Touch(In<Gameover>("m0", "Void"), CarCollider());
        };
        touch(c.first);
        Frames(c.gap);
        touch(c.second);
        // Well past the half second a finish needs, so a late second result would have shown by
        // now.
        Seconds(2.0);
        bool complete = std::string(c.expected) == "complete";
        EXPECT_EQ(Level("complete")->activeSelf(), complete);
        EXPECT_EQ(Level("failed")->activeSelf(), !complete);
        EXPECT_EQ(handler()->missionPass, complete);
        EXPECT_EQ(handler()->missionFail, !complete);
        EXPECT_EQ(engine_->report()["result"], c.expected);
        // A failed run stores no unlock, which reads back as 0.
        EXPECT_EQ(Prefs::GetInt("mode_1_level_unlock"), complete ? 1 : 0);
        EXPECT_EQ(Time::timeScale(), 0.0f);
    }
}

// With the rig off and the car's finish camera cleared, the switch has nothing to turn off or on.
// The result must not depend on it, or the player would be stuck at the finish.
TEST_F(RampTest, FinishWithoutAnyCameraStillCompletesTheLevel) {
    StartRun();
    Level("rig")->SetActive(false);  // no main camera at all
    handler()->currentCar->GetComponent<PlayerCarUtil>()->finishCamara = nullptr;
    Touch(In<FinishPoint>("m0", "Finish"), CarCollider());
    Seconds(1.0);
    EXPECT_TRUE(handler()->missionPass);
    EXPECT_TRUE(Level("complete")->activeSelf());
}

// Unlike the finish, a game over shows its panel within one frame. HasKey is used because a stored
// 0 would look the same as no unlock through GetInt.
TEST_F(RampTest, FailedPanelStopsTimeAndAudioWithoutRewardOrUnlock) {
    StartRun();
    Touch(In<Gameover>("m0", "Void"), CarCollider());
    Frames(1);
    EXPECT_TRUE(handler()->missionFail);
    EXPECT_TRUE(Level("failed")->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_EQ(engine_->report()["result"], "failed");
    EXPECT_EQ(engine_->report()["reward"], 0);
    EXPECT_FALSE(Prefs::HasKey("mode_1_level_unlock"));
}

TEST_F(RampTest, CompletingALevelRaisesTheUnlockOnlyForTheNewestButton) {
    // The unlock rises by one when the pressed button is at or above it. In mode_1 the button is
    // the stored level; in mode_2 it is one less, but not below 0. So mode_2 level 2 is button 1:
    // with unlock 1 it gives 2, with unlock 2 it changes nothing. The mode_1 list has two entries,
    // so level 5 falls back to 0.
    struct Case {
        const char* mode;
        int storedLevel;
        int unlockBefore;  // -1: absent
        int unlockAfter;
    } cases[] = {
        {"mode_1", 0, -1, 1},  // fresh install
        {"mode_1", 0, 1, 1},   // the same level a second time
        {"mode_1", 1, 1, 2},
        {"mode_1", 0, 3, 3},   // an older level
        {"mode_1", 1, 0, 1},   // above the value (lowered): one more, not two
        {"mode_1", 5, 0, 1},   // out of range: level 0 was played
        {"mode_2", 1, -1, 1},  // stunt button 0 stores 1
        {"mode_2", 1, 1, 1},   // replaying stunt button 0 unlocks nothing more
        {"mode_2", 2, 1, 2},   // stunt button 1 is the newest
        {"mode_2", 2, 2, 2},
        {"mode_2", 0, 0, 1},   // no stunt button yet: entry 0, the first stunt level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " level " + std::to_string(c.storedLevel) + " unlock " +
                     std::to_string(c.unlockBefore));
        Prefs::DeleteAll();
        Time::SetTimeScale(1.0f);
        Prefs::SetString("_mode", c.mode);
        Prefs::SetInt(std::string(c.mode) + "_level", c.storedLevel);
        if (c.unlockBefore >= 0) Prefs::SetInt(std::string(c.mode) + "_level_unlock", c.unlockBefore);
        StartRun();
        // Which level is played depends on the mode and stored level of the case, so the finish is
        // taken from the handler's active level and not from a fixed id.
        const Levels* level = handler()->ActiveLevel();
        ASSERT_NE(level, nullptr);
        Touch(level->levelObjs->GetComponentInChildren<FinishPoint>(), CarCollider());
        Seconds(1.0);
        ASSERT_TRUE(Level("complete")->activeSelf());
        // The default of -1 tells a missing key from a stored 0.
        EXPECT_EQ(Prefs::GetInt(std::string(c.mode) + "_level_unlock", -1), c.unlockAfter);
        EXPECT_EQ(engine_->report()["unlock"], c.unlockAfter);
        const char* other = std::string(c.mode) == "mode_1" ? "mode_2_level_unlock" : "mode_1_level_unlock";
        EXPECT_FALSE(Prefs::HasKey(other));
    }
}

// No frame runs between the taps and the checks: both callbacks must take effect at once, since
// frames alone move nothing while time is stopped.
TEST_F(RampTest, PauseAndResumeStopAndRestartTimeAndAudio) {
    StartRun();
    ui()->PauseBtnCallback();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_TRUE(Level("pause")->activeSelf());
    ui()->ResumeBtnCallback();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_FALSE(Level("pause")->activeSelf());
}

// Both buttons must respect the result. If the pause were accepted, its resume would set time and
// audio going again behind the failed panel.
TEST_F(RampTest, PauseIsRefusedOnceAResultPanelHoldsTheGame) {
    StartRun();
    Touch(In<Gameover>("m0", "Void"), CarCollider());
    Frames(1);
    ui()->PauseBtnCallback();
    EXPECT_FALSE(Level("pause")->activeSelf());
    ui()->ResumeBtnCallback();  // a stray resume does not start the game behind the panel
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::pause());
}

TEST_F(RampTest, PausedFinishWaitsAndCompletesAfterResume) {
    StartRun();
    Touch(In<FinishPoint>("m0", "Finish"), CarCollider());
    // Two frames are 0.033 s, so the pause lands before the camera switch at 0.1 s, with both of
    // the finish's steps still to come.
    Frames(2);
    ui()->PauseBtnCallback();
    Seconds(3.0);  // game time stands still: nothing scheduled fires
    EXPECT_FALSE(handler()->missionPass);
    ui()->ResumeBtnCallback();
    Seconds(1.0);
    EXPECT_TRUE(handler()->missionPass);
    EXPECT_TRUE(Level("complete")->activeSelf());
}

TEST_F(RampTest, NextAndHomeRestoreTimeAndAudioAndLeaveForTheMenuThroughTheLoadingPanel) {
    for (auto [name, button] : {std::pair{"next", &UI_Manager::NextBtnCallback}, {"home", &UI_Manager::HomeBtnCallback}}) {
        SCOPED_TRACE(name);
        Prefs::DeleteAll();
        StartRun();
        GameObject* facade = engine_->CreateObject("AdManager");
        auto* ads = facade->AddComponent<Orvel::AdManager>();
        Touch(In<FinishPoint>("m0", "Finish"), CarCollider());
        Seconds(1.0);
        // Makes sure the complete panel has really stopped time, so the checks after the tap prove
        // a restore.
        ASSERT_EQ(Time::timeScale(), 0.0f);
        (ui()->*button)();
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_FALSE(AudioListener::pause());
        EXPECT_TRUE(Level("loading")->activeSelf());
        EXPECT_TRUE(ads->ShowGarage);
        (ui()->*button)();  // a second tap changes nothing
        Frames(4);
        EXPECT_EQ(engine_->activeScene().name, "Menu");
        EXPECT_NE(Obj("MenuRoot"), nullptr);
        ASSERT_TRUE(Singleton<Orvel::AdManager>::Instance());  // the facade survives the load
        EXPECT_TRUE(Singleton<Orvel::AdManager>::Instance()->ShowGarage);
        // The facade outlives scene loads, so it is removed by hand; otherwise it would still be
        // there when the second pass creates its own.
        Engine::current()->DestroyImmediate(facade);
    }
}

TEST_F(RampTest, NextWithoutAMenuSceneGivesThePanelsBack) {
    // Menu.json is still in the scratch folder; leaving it out of the build list is what makes the
    // load fail. The loading panel must then go away and leaving() turn false, or the player would
    // be stuck behind it.
    engine_->SetBuildList({"Ramp"});
    StartRun();
    Touch(In<Gameover>("m0", "Void"), CarCollider());
    Frames(1);
    LogCapture log;
    ui()->NextBtnCallback();
    Frames(4);
    EXPECT_EQ(engine_->activeScene().name, "Ramp");
    EXPECT_FALSE(Level("loading")->activeSelf());
    EXPECT_FALSE(ui()->leaving());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "menu scene could not be loaded"));
}

TEST_F(RampTest, RestartReloadsTheLevelWithTimeAndAudioBack) {
    Prefs::SetInt("mode_1_level", 1);
    StartRun();
    Touch(In<Gameover>("m1", "Void"), CarCollider());
    Frames(1);
    // A Ref turns false once its object is destroyed, so the check below proves that the scene was
    // really reloaded and not just reset in place. A raw pointer would dangle there.
    Ref<MegaRampHandler> before = handler();
    ui()->RestartBtnCallback();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(AudioListener::pause());
    Frames(2);
    EXPECT_FALSE(before);
    ASSERT_NE(handler(), nullptr);
    EXPECT_TRUE(Level("m1")->activeSelf());
    EXPECT_FALSE(handler()->missionFail);
    EXPECT_EQ(engine_->report()["result"], "driving");
}

TEST_F(RampTest, ContinueSilencesUntilTheNextSceneRestoresTheStoredVolume) {
    // Differs from the 1.0 the fixture sets, so the restored volume can only have come from the
    // store.
    Prefs::SetFloat("MasterVolume", 0.6f);
    StartRun();
    GameObject* result = engine_->CreateObject("ResultPanel");
    result->SetActive(false);
    auto* cont = engine_->CreateObject("Continue")->AddComponent<panelremoval>();
    cont->LevelFailCompletePanel = result;
    cont->ContinueBtn();
    EXPECT_TRUE(result->activeSelf());
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    Frames(5);
    EXPECT_EQ(AudioListener::volume(), 0.0f);  // silent for the rest of this scene
    engine_->LoadScene(1);                     // a scene without a sound manager
    Frames(2);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.6f);
    AudioListener::SetVolume(0.3f);            // restored once, not at every later load
    engine_->LoadScene(0);
    Frames(2);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.3f);
}

TEST_F(RampTest, ResultImageFollowsTheRampResult) {
    StartRun();
    GameObject* go = engine_->CreateObject("ResultImage");
    // The image picks its sprite when the object becomes active. It stays off until both sprite
    // names are set, and is switched off and on again after each change to make it choose anew.
    go->SetActive(false);
    go->AddComponent<Image>();
    auto* panel = go->AddComponent<failcompletepanel>();
    panel->completeimage = "complete";
    panel->failimage = "fail";
    go->SetActive(true);
    EXPECT_EQ(go->GetComponent<Image>()->sprite, "fail");
    go->SetActive(false);
    handler()->missionPass = true;
    go->SetActive(true);
    EXPECT_EQ(go->GetComponent<Image>()->sprite, "complete");
    go->SetActive(false);
    engine_->DestroyImmediate(handler()->gameObject());
    go->SetActive(true);  // no ramp handler (and no race manager): fail
    EXPECT_EQ(go->GetComponent<Image>()->sprite, "fail");
}

}  // namespace
