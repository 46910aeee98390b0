// The pause menu driven by a script in a headless race, as a player would drive it in a window: Escape
// pauses, the pause panel's buttons are found and clicked, and the game clock stands still meanwhile.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Rampline.h"

namespace {
class ScriptedPause : public ScratchDirTest {
protected:
    ScriptedPause() : ScratchDirTest("rl-pause-") {}
};

TEST_F(ScriptedPause, ThePausePanelsButtonsWorkHeadless) {
    // 12 s of the run's clock: paused 8 to 9 by Escape, resumed by the panel's button; paused 10 to 11
    // by the HUD's pause button, resumed by Escape.
    RamplineRun run = Rampline("--headless --scene SunsetOval --race Circuit --laps 1 --opponents 1 --difficulty Medium "
                               "--autoplay --frames 720 --clicks key:Escape@8,Resume@9,Pause@10,key:Escape@11" + DataDir());
    ASSERT_EQ(run.code, 0) << run.out;
    nlohmann::json j = LastLine(run.out);
    EXPECT_EQ(j["clicks_missed"], nlohmann::json::array());
    ASSERT_EQ(j["clicks"].size(), 4u) << j.dump();
    // Two seconds of the twelve were paused (each click lands a frame after its button is laid out).
    EXPECT_NEAR(j["game_seconds"].get<double>(), 10.0, 0.05) << j.dump();
}

// With the player's own driver at the wheel (no autoplay) one press is still one toggle: the race UI is
// the only reader of the pause key.
TEST_F(ScriptedPause, EscapeTogglesOncePerPressWithThePlayerDriving) {
    RamplineRun run = Rampline("--headless --scene SunsetOval --race Circuit --laps 1 --opponents 1 --difficulty Medium "
                               "--frames 660 --clicks key:Escape@8,key:Escape@9" + DataDir());
    ASSERT_EQ(run.code, 0) << run.out;
    nlohmann::json j = LastLine(run.out);
    EXPECT_EQ(j["clicks_missed"], nlohmann::json::array());
    EXPECT_NEAR(j["game_seconds"].get<double>(), 10.0, 0.05) << j.dump();
}
}  // namespace
