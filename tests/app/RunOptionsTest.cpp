// Options of a run that cannot work together, race options on a scene that is no track, the time trial's
// end in a headless run, and the figures --stats prints there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Rampline.h"

namespace {
class RunOptions : public ScratchDirTest {
protected:
    RunOptions() : ScratchDirTest("rl-run-") {}
};
}  // namespace

TEST_F(RunOptions, OptionsThatCannotWorkTogetherAreRefused) {
    const char* refused[] = {
        "--headless --scene MegaRamp --race Circuit",       // a ramp level has no race
        "--headless --scene Demo --laps 2",                 // any race option needs a track
        "--headless --screenshot x.png --at 1",             // a screenshot needs a window
        "--headless --scene Demo --seconds 2 --frames 10",  // the length given twice
    };
    for (const char* args : refused) {
        RamplineRun r = Rampline(std::string(args) + DataDir());
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args << ": nothing runs, so nothing is printed";
    }
}

TEST_F(RunOptions, AHeadlessTimeTrialStopsAfterThePlayersLapsAndSaysSo) {
    RamplineRun r = Rampline("--headless --scene SunsetOval --race TimeTrial --laps 2 --autoplay" + DataDir());
    ASSERT_EQ(r.code, 0);
    nlohmann::json j = LastLine(r.out);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["stopped_after_laps"], 2);
    ASSERT_EQ(j["racers"].size(), 1u);
    EXPECT_EQ(j["racers"][0]["laps_completed"], 2);
    EXPECT_LT(j["game_seconds"].get<double>(), 600) << "not run to the time cap";
}

TEST_F(RunOptions, StatsInAHeadlessRunComeBeforeTheJsonLine) {
    RamplineRun r = Rampline("--headless --scene Demo --seconds 1 --stats" + DataDir());
    ASSERT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("frame time (CPU): median"), std::string::npos) << r.out;
    EXPECT_TRUE(LastLine(r.out).is_object());
}

TEST_F(RunOptions, TheBuildRefusesAnIncludeThatCrossesTheModuleOrder) {
    // A two-module tree: "low" may not include "high".
    std::filesystem::create_directories(dir_ / "low");
    std::filesystem::create_directories(dir_ / "high");
    std::ofstream(dir_ / "high/H.h") << "#pragma once\n";
    std::ofstream(dir_ / "low/L.h") << "#pragma once\n";
    std::ofstream(dir_ / "high/H.cpp") << "#include \"low/L.h\"\n#include \"high/H.h\"\n";
    std::ofstream(dir_ / "order.txt") << "rl_low | low | low\nrl_high | high | high low\n";
    const std::string check = std::string("python3 ") + RAMPLINE_SOURCE_DIR + "/tools/check-includes " + dir_.string() +
                              " " + (dir_ / "order.txt").string() + " 2>/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0) << "downward includes pass";
    std::ofstream(dir_ / "low/L.cpp") << "#include \"low/L.h\"\n#include \"high/H.h\"\n";
    EXPECT_NE(std::system(check.c_str()), 0) << "an upward include fails";
}
