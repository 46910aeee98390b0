// The ramp level from the command line: modes and levels set with `rampline prefs set`, driven by the
// scripted driver, one JSON line at the end; the same command prints the same line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Rampline.h"

namespace {

// The output alone, with the exit code on request.
std::string Output(const std::string& args, int* code = nullptr) {
    RamplineRun r = Rampline(args);
    if (code) *code = r.code;
    return r.out;
}

// Each test works in its own scratch folder, named from the process id and the test name, so test
// processes running side by side do not share preferences. The folder is handed to each command as
// --data-dir and is what carries a value from `prefs set` to the run and on to `prefs get`.
class RampCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("rl-rampcli-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // A failed ASSERT here leaves this helper but not the test that called it, so the run would
    // still go ahead with the value unset.
    void Set(const std::string& key, const std::string& value, const char* kind) {
        int code = 0;
        Output("prefs set " + key + " " + value + " " + kind + " --data-dir " + dir_.string(), &code);
        ASSERT_EQ(code, 0) << key;
    }
    // `extra` is glued straight onto the folder path, so a non-empty one has to begin with a
    // space. The exit code is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    nlohmann::json Run(const std::string& extra = "") {
        int code = 0;
        std::string out = Output("--headless --scene MegaRamp --autoplay --seconds 90 --data-dir " + dir_.string() + extra, &code);
        EXPECT_EQ(code, 0);
        return LastLine(out);
    }
    std::filesystem::path dir_;
};

TEST_F(RampCommandLine, LevelZeroOfEachModeIsDrivenToTheFinishAndUnlocksTheNext) {
    struct Case {
        const char* mode;
        const char* level;
    } cases[] = {{"mode_1", "0"}, {"mode_2", "1"}};  // stunt button 0 stores 1
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both modes share the folder, so it is emptied for each one and the expected unlock of 1
        // starts from an absent key.
        std::filesystem::remove_all(dir_);
        Set("_mode", c.mode, "--string");
        Set(std::string(c.mode) + "_level", c.level, "--int");
        nlohmann::json j = Run();
        EXPECT_EQ(j["scene"], "MegaRamp");
        EXPECT_EQ(j["result"], "complete") << j.dump();
        EXPECT_EQ(j["mode"], c.mode);
        EXPECT_EQ(j["level"], std::stoi(c.level));
        EXPECT_GE(j["checkpoints_passed"].get<int>(), 2);
        EXPECT_GE(j["reward"].get<int>(), 100);
        EXPECT_LE(j["reward"].get<int>(), 999);
        EXPECT_EQ(j["unlock"], 1);
        EXPECT_EQ(LastLine(Output("prefs get " + std::string(c.mode) + "_level_unlock --data-dir " + dir_.string())), 1);
    }
}

TEST_F(RampCommandLine, SameCommandSameLineAndAnOffCourseRunFails) {
    nlohmann::json a = Run(" --seed 5");
    // The first run may leave an unlock value behind; emptying the folder gives the second run the
    // same starting point.
    std::filesystem::remove_all(dir_);
    nlohmann::json b = Run(" --seed 5");
    // The one field left out of the comparison; everything else in the line has to match to the
    // character.
    a.erase("wall_seconds");
    b.erase("wall_seconds");
    EXPECT_EQ(a.dump(), b.dump());

    std::filesystem::remove_all(dir_);
    nlohmann::json off = Run(" --aim off");
    EXPECT_EQ(off["result"], "failed") << off.dump();
    EXPECT_EQ(off["unlock"], 0);
    EXPECT_EQ(off["reward"], 0);
}

}  // namespace
