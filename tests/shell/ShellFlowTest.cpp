// The whole game shell through the real binary: it opens on the splash, and a scripted player clicking
// through the real UI reaches a race and a ramp level from there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Rampline.h"

namespace {
// Drives the game binary as a player would: each run gets command-line arguments and a click
// script of Name@seconds entries, and the JSON object it prints last is checked. The fixture gives
// every test an empty data folder, and that folder is kept between the runs of one test.
// Preferences written by one call are therefore seen by the next, so the order of calls inside a
// test matters.
class ShellFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps tests running in parallel out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("rl-shell-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    nlohmann::json Run(const std::string& args) {
        RamplineRun r = Rampline("--headless --data-dir " + dir_.string() + " " + args);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(r.code, 0) << args;
        return LastLine(r.out);
    }
    std::filesystem::path dir_;
};
}  // namespace

TEST_F(ShellFlow, TheFirstStartAsksAboutPrivacyAndTheMenuComesTwelveSecondsAfterTheAnswer) {
    EXPECT_EQ(Run("--seconds 60")["scene"], "Splash") << "the splash waits for the answer";
    // The click lands at 1 s and the menu is due 12 s later, at 13 s, so 12.9 s is just too early.
    EXPECT_EQ(Run("--seconds 12.9 --clicks PrivacyReject@1")["scene"], "Splash");
    EXPECT_EQ(Run("--seconds 13.5 --clicks PrivacyReject@1")["scene"], "CarMenu");
    // Answered once (reject counts too): every later start goes straight to the loading bar.
    EXPECT_EQ(Rampline("prefs get Privacy --data-dir " + dir_.string()).out, "1\n");
    EXPECT_EQ(Rampline("prefs get AdmobGdpr --data-dir " + dir_.string()).out, "0\n");
    EXPECT_EQ(Rampline("prefs get GDPRPenal --data-dir " + dir_.string()).out, "1\n");
    // With the answer stored and no click, the wait counts from the start: 11.9 s and 12.5 s lie
    // either side of 12 s.
    EXPECT_EQ(Run("--seconds 11.9")["scene"], "Splash");
    EXPECT_EQ(Run("--seconds 12.5")["scene"], "CarMenu");
}

TEST_F(ShellFlow, FromTheSplashThroughTheGarageAPurchaseAndATrackIntoARace) {
    ASSERT_EQ(Rampline("prefs set Currency 5000 --int --data-dir " + dir_.string()).code, 0);
    ASSERT_EQ(Rampline("prefs set Privacy 1 --int --data-dir " + dir_.string()).code, 0);
    nlohmann::json j = Run(
        "--autoplay --seconds 60 --clicks "
        "GarageButton@13,NextArrow@13.5,BuyVehicleButton@14,AcceptButton@14.5,TrackSelectButton@15,RaceButton@21.5");
    // Looking up a key in a discarded value would throw, so this must hold before any field is
    // read.
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["clicks_missed"], nlohmann::json::array()) << j.dump();
    EXPECT_EQ(j["scene"], "SunsetOval");
    EXPECT_EQ(j["race_type"], "Circuit");
    EXPECT_EQ(j["racers"].size(), 4u) << "the track's three opponents and the player";
    EXPECT_EQ(j["player"]["currency"], 3500) << "the Slider cost 1500";
    // A separate process reads this, so the purchase has reached the disk and not just the run's
    // memory.
    EXPECT_EQ(Rampline("prefs get SliderUnlocked --data-dir " + dir_.string()).out, "1\n");
}

TEST_F(ShellFlow, FromTheSplashThroughTheModeAndLevelPanelsIntoARampLevel) {
    ASSERT_EQ(Rampline("prefs set Privacy 1 --int --data-dir " + dir_.string()).code, 0);
    // The last click is at 14 s, which leaves the autoplay 76 s to finish the level.
    nlohmann::json j = Run("--autoplay --seconds 90 --clicks RampLevelsButton@13,StuntMode@13.5,Mode2Level1@14");
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["clicks_missed"], nlohmann::json::array()) << j.dump();
    EXPECT_EQ(j["scene"], "MegaRamp");
    EXPECT_EQ(j["mode"], "mode_2");
    EXPECT_EQ(j["result"], "complete");
    EXPECT_EQ(j["unlock"], 1) << "the second stunt level is now open";
}

TEST_F(ShellFlow, ClickScriptsThatCannotBeReadAreRefused) {
    // In order: no time, a time that is no number, no name, an unknown key, a negative time.
    for (const char* bad : {"Garage", "Garage@soon", "@3", "key:NoSuchKey@2", "Garage@-1"}) {
        RamplineRun r = Rampline(std::string("--headless --data-dir ") + dir_.string() + " --clicks " + bad);
        EXPECT_EQ(r.code, 2) << bad;
    }
}

TEST(ShellGenerators, CommittedScenesAreWhatTheGeneratorsWrite) {
    for (const char* gen : {"gen_menu.py", "gen_megaramp.py"}) {
        std::string cmd = std::string("python3 ") + RAMPLINE_SOURCE_DIR + "/tools/" + gen + " --check";
        // std::system gives 0 only if the command ran and succeeded, so a missing python3 fails
        // here too.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << "run tools/" << gen << " and commit what it writes";
    }
}
