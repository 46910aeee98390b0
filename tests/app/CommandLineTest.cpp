// The rampline command line is a contract for tests, tools and benchmarks: these run the real binary.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Rampline.h"
#include "tests/support/TestName.h"

namespace {
// Runs the binary with an argument string and judges it by exit code and printed text, for game
// runs mostly by the last output line read as JSON. Commands that touch stored data add DataDir(),
// so several runs within one test share one store and can see each other's writes. The
// parameterised suite at the end reuses the fixture for argument lists that must be turned down.
class CommandLine : public ScratchDirTest {
protected:
    CommandLine() : ScratchDirTest("rl-cli-") {}
};
}  // namespace

TEST_F(CommandLine, HeadlessRunEndsWithOneJsonLineAndIsDeterministic) {
    RamplineRun a = Rampline("--headless --scene Demo --seconds 3 --seed 7" + DataDir());
    ASSERT_EQ(a.code, 0);
    nlohmann::json j = LastLine(a.out);
    EXPECT_EQ(j["scene"], "Demo");
    // Three seconds at 60 frames a second: 3 * 60 = 180.
    EXPECT_EQ(j["frames"], 180);
    EXPECT_EQ(j["game_seconds"], 3.0);
    EXPECT_EQ(j["seed"], 7);
    EXPECT_TRUE(j.contains("wall_seconds"));
    EXPECT_EQ(j["demo_runs"], 1);

    // The store kept the first run's write: the second run counts 2; apart from that and the wall
    // clock, the same command gives the same line.
    RamplineRun b = Rampline("--headless --scene Demo --seconds 3 --seed 7" + DataDir());
    nlohmann::json k = LastLine(b.out);
    EXPECT_EQ(k["demo_runs"], 2);
    for (auto* key : {"wall_seconds", "demo_runs"}) {
        j.erase(key);
        k.erase(key);
    }
    // nlohmann::json keeps object keys sorted, so comparing the dumped text compares the contents.
    EXPECT_EQ(j.dump(), k.dump());
}

TEST_F(CommandLine, ListScenesPrintsTheBuildList) {
    RamplineRun r = Rampline("--list-scenes");
    ASSERT_EQ(r.code, 0);
    // rfind with position 0 can match only at the start, which makes this a prefix test: lines
    // after the fourth scene do not fail it.
    EXPECT_EQ(r.out.rfind("0 Splash\n1 CarMenu\n2 MegaRamp\n3 Demo\n", 0), 0u) << r.out;
}

TEST_F(CommandLine, PrefsToolEditsTheStoreTheGameReads) {
    ASSERT_EQ(Rampline("prefs set DemoRuns 41 --int" + DataDir()).code, 0);
    EXPECT_EQ(Rampline("prefs get DemoRuns" + DataDir()).out, "41\n");
    RamplineRun r = Rampline("--headless --scene Demo --seconds 1" + DataDir());
    EXPECT_EQ(LastLine(r.out)["demo_runs"], 42);
    // Read by a separate process after the run has ended, so the count of 42 must have reached the
    // store and not just the JSON line.
    EXPECT_EQ(Rampline("prefs get DemoRuns" + DataDir()).out, "42\n");
}

struct BadArgs {
    const char* args;
    int code;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadArgs; failures then show the arguments instead of raw bytes.
void PrintTo(const BadArgs& b, std::ostream* os) { *os << b.args; }

class CommandLineErrors : public CommandLine, public ::testing::WithParamInterface<BadArgs> {};

TEST_P(CommandLineErrors, ClearErrorAndExitCode) {
    // DataDir() is appended to every row, so in the "--headless --seconds" case its text follows
    // the option that lacks a value.
    EXPECT_EQ(Rampline(std::string(GetParam().args) + DataDir()).code, GetParam().code) << GetParam().args;
}

// googletest needs a distinct name for each case, so a new row's arguments must still differ after
// TestName has converted them.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineErrors,
                         ::testing::Values(BadArgs{"--headless --scene Nowhere", 2}, BadArgs{"--headless --scene 99", 2},
                                           BadArgs{"--headless --seconds soon", 2}, BadArgs{"--no-such-flag", 2},
                                           BadArgs{"--headless --seconds", 2}, BadArgs{"prefs frobnicate", 2},
                                           BadArgs{"--platform toaster", 2}, BadArgs{"--window 1280", 2},
                                           BadArgs{"--window 100x720", 2}, BadArgs{"--window 1280x9000", 2},
                                           BadArgs{"--window 1280x720x2", 2}, BadArgs{"--headless --window 1280x720", 2},
                                           BadArgs{"--headless --scene Nowher", 2}),
                         [](const auto& info) { return TestName(info.param.args); });
