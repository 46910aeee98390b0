// Command lines a script or a careless tester might type: every number is taken whole and in range or
// refused with exit 2 and a message naming the option; nothing is run, written or silently changed.
// And the JSON line of a headless run survives texts from the store that are not UTF-8.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Rampline.h"

namespace fs = std::filesystem;

namespace {

// The exit code and stderr of a run (stdout dropped).
RamplineRun RamplineErrors(const std::string& args) {
    // The shell applies redirections from left to right: stderr first joins the pipe, then stdout
    // alone goes to /dev/null. In the other order both would be dropped. The shell also strips the
    // quotes in a case such as ' 5', so the program receives the leading space.
    std::string cmd = std::string(RAMPLINE_BINARY) + " " + args + " 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string err;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) err.append(buf.data(), n);
    // pclose gives a wait status, not an exit code. A run ended by a signal becomes -1, which
    // cannot pass for the expected 2.
    int status = pclose(p);
    // The stderr text travels in the field that callers read as out.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

class HostileCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time out of
        // each other's directory.
        dir_ = fs::temp_directory_path() / ("rl-hostile-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // This clears what an earlier process with the same id may have left. The directory is not
        // created here; the binary makes it when it first stores something.
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The leading space lets callers append this straight to their arguments.
    std::string DataDir() const { return " --data-dir " + dir_.string(); }
    fs::path dir_;
};

TEST_F(HostileCommandLine, NumbersOutOfRangeOrNotWholeAreRefusedWithExit2) {
    // Many rows sit just past a limit: 2147483648 is one above the largest 32-bit int,
    // 9223372036854775808 one above the largest signed 64-bit value, and 18446744073709551616 one
    // above the largest unsigned one. 1e-400 is too small for a double and must not be taken as 0.
    struct Case {
        const char* args;
        const char* message;  // part of the message on stderr
    } cases[] = {
        {"--headless --scene 99999999999", "Unknown scene \"99999999999\""},
        {"--headless --scene 2147483648", "Unknown scene"},
        {"--headless --scene 00000000000000000000000000000099", "Unknown scene"},
        {"--headless --frames 2.5", "--frames needs a whole number from 0 to 60000000, not \"2.5\""},
        {"--headless --frames 1e30", "--frames needs a whole number"},
        {"--headless --frames 1e3", "--frames needs a whole number"},
        {"--headless --frames -1", "--frames needs a whole number"},
        {"--headless --frames 60000001", "--frames needs a whole number"},
        {"--headless --frames 9223372036854775808", "--frames needs a whole number"},
        {"--headless --frames +5", "--frames needs a whole number"},
        {"--headless --seed 1e30", "--seed needs a whole number from 0 to 18446744073709551615, not \"1e30\""},
        {"--headless --seed 18446744073709551616", "--seed needs a whole number"},
        {"--headless --seed -1", "--seed needs a whole number"},
        {"--headless --seed 1.5", "--seed needs a whole number"},
        {"--headless --seed 0x10", "--seed needs a whole number"},
        {"--screenshot /dev/null --at 1e300", "--at needs a number of seconds from 0 to 1000000, not \"1e300\""},
        {"--screenshot /dev/null --at -0.5", "--at needs a number of seconds"},
        {"--headless --seconds 1e300", "--seconds needs a number of seconds"},
        {"--headless --seconds 1000000.5", "--seconds needs a number of seconds"},
        {"--headless --seconds inf", "--seconds needs a number of seconds"},
        {"--headless --seconds nan", "--seconds needs a number of seconds"},
        {"--headless --seconds 1e-400", "--seconds needs a number of seconds"},
        {"--headless --seconds ' 5'", "--seconds needs a number of seconds"},
        {"--headless --scene SunsetOval --laps 99999999999999999999", "--laps needs a whole number from 1 to 1000"},
        {"--headless --scene SunsetOval --laps 3.0", "--laps needs a whole number"},
        {"--headless --scene SunsetOval --laps 0", "--laps needs a whole number"},
        {"--headless --scene SunsetOval --opponents -1", "--opponents needs a whole number from 0 to 99"},
        {"--headless --scene SunsetOval --opponents 1e2", "--opponents needs a whole number"},
    };
    for (const Case& c : cases) {
        // The trace adds the command line to a failure below, which would otherwise not tell which
        // row broke.
        SCOPED_TRACE(c.args);
        const RamplineRun r = RamplineErrors(std::string(c.args) + DataDir());
        EXPECT_EQ(r.code, 2);
        // Only a part has to match. For most options one row spells out the allowed range and the
        // others check just the start of the message.
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

TEST_F(HostileCommandLine, ARefusedRaceOptionWritesNoneOfTheOthers) {
    // Only --laps is wrong, by one above its limit of 1000. The race and the difficulty are valid,
    // so they would show up in the store if options were written as they are read.
    EXPECT_EQ(Rampline("--headless --scene SunsetOval --race Drift --difficulty Hard --laps 1001" + DataDir()).code, 2);
    const RamplineRun list = Rampline("prefs list" + DataDir());
    // The exit code is checked too, since a list command that failed could also print nothing.
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.out, "");
}

TEST_F(HostileCommandLine, NumbersAtTheEdgesOfTheirRangeAreTakenExactly) {
    // Scene 3 is Demo's index in the build list, 0 is the lowest frame count, and the seed is the
    // largest unsigned 64-bit value.
    RamplineRun r = Rampline("--headless --scene 3 --frames 0 --seed 18446744073709551615" + DataDir());
    ASSERT_EQ(r.code, 0);
    nlohmann::json j = LastLine(r.out);
    EXPECT_EQ(j["scene"], "Demo");
    EXPECT_EQ(j["frames"], 0);
    EXPECT_EQ(j["seed"].get<uint64_t>(), 18446744073709551615ull);
    // The raw text is searched as well, because a parsed number does not show how it was written,
    // for instance with an exponent.
    EXPECT_NE(r.out.find("\"seed\":18446744073709551615"), std::string::npos) << r.out;

    // This seed is 2^53 + 1, which a double cannot hold: a detour through one would give
    // 9007199254740992. Half a second at 60 frames per second gives the 30 frames below.
    r = Rampline("--headless --scene Demo --seconds 0.5 --seed 9007199254740993" + DataDir());
    ASSERT_EQ(r.code, 0);
    j = LastLine(r.out);
    EXPECT_EQ(j["frames"], 30);
    EXPECT_EQ(j["seed"].get<uint64_t>(), 9007199254740993ull) << "a seed past 2^53 is not rounded";
}

// A store whose player name holds bytes that are not UTF-8 (patched into a real store file): the race's
// JSON line names the player with U+FFFD and the run ends normally.
TEST_F(HostileCommandLine, AStoredNameThatIsNotUtf8ReachesTheJsonLineAsReplacementCharacters) {
    // The marker is plain text that is easy to find in the file, and it is as long as the bytes
    // that replace it.
    ASSERT_EQ(Rampline("prefs set PlayerName Ann#MARK#Lee --string" + DataDir()).code, 0);
    const fs::path db = dir_ / "prefs.db";
    std::string bytes;
    {
        // The inner block closes the reader before the same file is opened for writing.
        std::ifstream in(db, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = bytes.find("#MARK#");
    ASSERT_NE(at, std::string::npos);
    // Six bytes replace six, so the file keeps its size and everything after the name stays at its
    // offset.
    bytes.replace(at, 6, "\xff\xfe\xc0\xaf\xed\xa0");
    // The temporary stream is flushed and closed at the end of this statement, before the next run
    // opens the store.
    std::ofstream(db, std::ios::binary | std::ios::trunc) << bytes;

    const RamplineRun r = Rampline("--headless --scene SunsetOval --race Circuit --laps 1 --opponents 0 --autoplay --seed 3" + DataDir());
    ASSERT_EQ(r.code, 0) << r.out;
    const nlohmann::json j = LastLine(r.out);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    // This stays false if no racer is marked as the player, so a missing entry fails as well.
    bool named = false;
    for (const auto& racer : j["racers"])
        if (racer["player"] == true) named = racer["name"].get<std::string>().rfind("Ann\xEF\xBF\xBD", 0) == 0;
    EXPECT_TRUE(named) << j.dump();
}

}  // namespace
