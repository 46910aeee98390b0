// Saved replays with the real binary: a race written with --save-replay, played in a new process with
// --replay (the race again, the player driven as recorded) and checked with --verify-replay; files that
// are refused, and the command lines that cannot go with a replay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "replay/ReplayFile.h"
#include "replay/SavedReplays.h"
#include "tests/support/Rampline.h"

namespace {

namespace RF = Brumo::ReplayFile;
namespace fs = std::filesystem;

// Exit code and everything printed, the log included.
RamplineRun RamplineWithLog(const std::string& args) {
    // The shell sees args as written, and 2>&1 folds the error stream into the pipe so that
    // messages printed there can be searched too.
    const std::string cmd = std::string(RAMPLINE_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // The pipe is read to its end first, so the child cannot block on a full pipe while pclose
    // waits for it to exit.
    const int status = pclose(p);
    // A run ended by a signal has no exit code and becomes -1, which matches none of the codes 0,
    // 1 and 2 the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Fixture for the tests that start the binary. Replay files and data folders both live under dir_,
// and a test chains them by appending Fresh() to its arguments.
class SavedReplay : public ScratchDirTest {
protected:
    SavedReplay() : ScratchDirTest("rl-saved-replay-") {}
    // A fresh data folder per run: a replay must not lean on what an earlier run stored.
    std::string Fresh() {
        const fs::path d = dir_ / ("data" + std::to_string(runs_++));
        fs::create_directories(d);
        // The leading space lets the option be appended straight to other arguments.
        return " --data-dir " + d.string();
    }
    std::string File(const char* name) const { return (dir_ / name).string(); }
    // Races and saves; the race's JSON line.
    nlohmann::json RaceAndSave(const std::string& race, const std::string& file) {
        // A failed race is reported here but does not stop the test, so callers that go on to use
        // the JSON line or the file assert on it themselves.
        RamplineRun r = Rampline("--headless --autoplay " + race + Fresh() + " --save-replay " + file);
        EXPECT_EQ(r.code, 0) << r.out;
        return LastLine(r.out);
    }
    // Numbers the data folders data0, data1 and so on. GoogleTest builds a new fixture for each
    // test, so the count starts again at 0.
    int runs_ = 0;
};

TEST_F(SavedReplay, PlayedInANewProcessTheRaceEndsAtTheRacesFinalPoses) {
    // A circuit with the player driving by the AI's brain, the same at another autopilot level (which the
    // re-run must take from the file), and a time trial, whose in-memory replay is off.
    for (const char* race : {"--scene SunsetOval --race Circuit --laps 1 --opponents 3 --difficulty Medium --seed 5",
                             "--scene SunsetOval --race Circuit --laps 1 --opponents 3 --difficulty Medium --seed 5 "
                             "--autopilot-level Hard",
                             "--scene CanyonLoop --race TimeTrial --laps 1 --seed 2"}) {
        // All three races use this name, so the file is removed at the end of the loop body;
        // otherwise the exists check could pass on the previous race's file.
        const std::string file = File("race.rlreplay");
        const nlohmann::json original = RaceAndSave(race, file);
        ASSERT_TRUE(original.is_object()) << race;
        ASSERT_TRUE(fs::exists(file)) << race;

        // No scene, race type, seed or autopilot level is given here: the re-run has to get them
        // from the file.
        RamplineRun played = Rampline("--headless --replay " + file + Fresh());
        ASSERT_EQ(played.code, 0) << race << "\n" << played.out;
        const nlohmann::json again = LastLine(played.out);
        ASSERT_TRUE(again.is_object()) << played.out;
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same k.
        ASSERT_EQ(again["racers"].size(), original["racers"].size()) << race;
        for (size_t k = 0; k < original["racers"].size(); ++k) {
            const nlohmann::json& a = original["racers"][k];
            const nlohmann::json& b = again["racers"][k];
            // Two empty poses would compare equal, so the three values are required before the
            // comparison means anything.
            ASSERT_EQ(a["pose"].size(), 3u);
            EXPECT_EQ(b["pose"], a["pose"]) << race << ": racer " << k;
            EXPECT_EQ(b["name"], a["name"]) << race;
            // Times and poses are compared exactly, without a tolerance: the re-run has to
            // reproduce the race, not come close to it.
            EXPECT_EQ(b["total_time"], a["total_time"]) << race;
            EXPECT_EQ(b["position"], a["position"]) << race;
        }
        EXPECT_EQ(again["scene"], original["scene"]);
        EXPECT_EQ(again["game_seconds"], original["game_seconds"]);
        fs::remove(file);
    }
}

TEST_F(SavedReplay, VerificationPassesOnTheFileAndNamesTheFirstStepThatDiffersOnAChangedCopy) {
    const std::string file = File("race.rlreplay");
    const nlohmann::json race =
        RaceAndSave("--scene HarbourCircuit --race Circuit --laps 1 --opponents 5 --difficulty Hard --seed 7", file);
    ASSERT_TRUE(race.is_object());

    RamplineRun ok = Rampline("--verify-replay " + file + Fresh());
    EXPECT_EQ(ok.code, 0) << ok.out;
    const nlohmann::json verdict = LastLine(ok.out);
    EXPECT_EQ(verdict["replay"]["verified"], true) << ok.out;

    // On disk: within 200 bytes per racer per simulated second.
    Brumo::SavedReplay saved;
    std::string error;
    ASSERT_TRUE(RF::Read(file, saved, &error)) << error;
    // Steps times microseconds per step gives the simulated time: 3000 steps of 20000 microseconds
    // are 60 seconds, and with six racers the file would have to stay under 72000 bytes.
    const double seconds = static_cast<double>(saved.racers[0].poses.size()) * saved.stepMicroseconds / 1e6;
    EXPECT_LT(static_cast<double>(fs::file_size(file)) / (seconds * static_cast<double>(saved.racers.size())), 200.0);
    size_t players = 0;
    for (const Brumo::SavedRacer& r : saved.racers) {
        EXPECT_EQ(r.controlsStored, r.player) << "only the player's controls are kept";
        players += r.player;
    }
    ASSERT_EQ(players, 1u);

    // One step's controls of the player changed, mid-race: a full brake where the car was driven.
    for (Brumo::SavedRacer& r : saved.racers) {
        if (!r.player) continue;
        // Searches on from the middle for a step with at least half throttle. Where the car was
        // already coasting or braking, the change might hardly alter its path.
        size_t step = r.controls.size() / 2;
        while (step < r.controls.size() && r.controls[step].throttle < 0.5f) ++step;
        // The search may run off the end, so this has to come before the step is indexed.
        ASSERT_LT(step, r.controls.size());
        r.controls[step].throttle = 0;
        r.controls[step].brake = 1;
        const std::string changed = File("changed.rlreplay");
        // Written through RF::Write, the copy is a well-formed file, so the run ends with 1 for a
        // race that differs and not with 2 for a refused file.
        ASSERT_TRUE(RF::Write(changed, saved, &error)) << error;
        RamplineRun bad = Rampline("--verify-replay " + changed + Fresh());
        EXPECT_EQ(bad.code, 1) << bad.out;
        const nlohmann::json j = LastLine(bad.out);
        ASSERT_TRUE(j.is_object()) << bad.out;
        EXPECT_EQ(j["replay"]["verified"], false);
        // A missing message becomes an empty string, which then fails the search below instead of
        // throwing.
        const std::string message = j["replay"].value("message", "");
        const auto at = message.find("differs at step ");
        ASSERT_NE(at, std::string::npos) << message;
        // 16 is the length of "differs at step "; stoul reads the digits that follow and stops at
        // the first other character.
        const size_t named = std::stoul(message.substr(at + 16));
        // Nothing before the changed step was touched, so an earlier number would mean the re-run
        // itself strays. For a change at step 1000, 1000 to 1049 are accepted.
        EXPECT_GE(named, step) << message;
        EXPECT_LT(named, step + 50) << "a full brake shows within a second: " << message;
        EXPECT_NE(message.find("racer "), std::string::npos) << message;
    }
}

// Verification's tolerance is the file's precision: what quantisation can leave passes, a millimetre or a
// twentieth of a degree does not.
TEST(SavedReplayPrecision, APoseMatchesWithinTheStoredPrecisionAndNoFurther) {
    const float unit = static_cast<float>(RF::kPositionUnit);
    const Brumo::ReplayPose stored{{100.0f, 2.0f, -50.0f}, Quat::identity()};
    auto yaw = [](double degrees) {
        // A quaternion holds half the angle, hence 360 and not 180: 0.05 degrees gives h of about
        // 0.000436, which shows in the sine while the cosine stays almost 1.
        const double h = degrees * 3.14159265358979323846 / 360.0;
        return Quat(0, static_cast<float>(std::sin(h)), 0, static_cast<float>(std::cos(h)));
    };
    struct Case {
        const char* what;
        Vec3 position;
        Quat rotation;
        bool matches;
    };
    // Rounding to the nearest unit leaves at most half a unit per axis, so that must pass and a
    // whole unit must not. A quaternion and its negative are the same rotation. NaN makes ordered
    // comparisons false, so a check that merely rejects differences above a limit would let it
    // through.
    const Case cases[] = {
        {"the same", stored.position, Quat::identity(), true},
        {"half a unit off on x", {100.0f + 0.5f * unit, 2.0f, -50.0f}, Quat::identity(), true},
        {"half a unit off on every axis", {100.0f - 0.5f * unit, 2.0f + 0.5f * unit, -50.0f - 0.5f * unit}, Quat::identity(), true},
        {"a unit off on z", {100.0f, 2.0f, -50.0f + unit}, Quat::identity(), false},
        {"a millimetre off on y", {100.0f, 2.001f, -50.0f}, Quat::identity(), false},
        {"the opposite quaternion", stored.position, Quat(0, 0, 0, -1), true},
        {"0.005 degrees of yaw", stored.position, yaw(0.005), true},
        {"0.05 degrees of yaw", stored.position, yaw(0.05), false},
        {"not a number", {std::nanf(""), 2.0f, -50.0f}, Quat::identity(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Brumo::ReplayFilePlayer::Matches(stored, c.position, c.rotation), c.matches) << c.what;
}

TEST_F(SavedReplay, FilesThatCannotBePlayedAreRefusedNamingTheFileAndWhy) {
    const std::string good = File("good.rlreplay");
    RaceAndSave("--scene SunsetOval --race Circuit --laps 1 --opponents 1 --seed 1", good);
    Brumo::SavedReplay saved;
    std::string error;
    ASSERT_TRUE(RF::Read(good, saved, &error)) << error;
    std::string bytes;
    // The replay is encoded again in memory to give the bytes that the cut and flipped copies
    // below are made from.
    ASSERT_TRUE(RF::Encode(saved, bytes, error)) << error;

    // Returns the path so that a file can be written inside the table of cases; binary mode keeps
    // the bytes as they are.
    auto write = [&](const char* name, const std::string& content) {
        const std::string path = File(name);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        return path;
    };
    Brumo::SavedReplay elsewhere = saved;
    // Encoded afresh after the change, this copy is intact as a file and gets as far as the check
    // for the track.
    elsewhere.track = "NoSuchTrack";
    std::string elsewhereBytes;
    ASSERT_TRUE(RF::Encode(elsewhere, elsewhereBytes, error)) << error;

    struct Case {
        std::string path;
        const char* says;
    };
    // The cases fail at different points: no file, foreign content, half the bytes, a single
    // flipped bit, and a sound file for a track that is not there.
    const Case cases[] = {
        {File("missing.rlreplay"), "cannot be read"},
        {write("text.rlreplay", "{\"not\": \"a replay\"}\n"), "not a replay file"},
        {write("cut.rlreplay", bytes.substr(0, bytes.size() / 2)), "truncated"},
        {write("flipped.rlreplay", [&] { std::string b = bytes; b[b.size() / 2] ^= 0x40; return b; }()), "corrupt: checksum mismatch"},
        {write("elsewhere.rlreplay", elsewhereBytes), "track \"NoSuchTrack\" is not installed"},
    };
    for (const Case& c : cases)
        for (const char* how : {"--headless --replay ", "--verify-replay "}) {
            RamplineRun r = RamplineWithLog(how + c.path + Fresh());
            // Refusal has its own exit code, 2, apart from the 1 of a verification that finds a
            // difference.
            EXPECT_EQ(r.code, 2) << how << c.path << "\n" << r.out;
            EXPECT_NE(r.out.find(c.path), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(c.says), std::string::npos) << c.says << "\n" << r.out;
        }
}

TEST_F(SavedReplay, AReplayTakesItsRaceFromTheFileNotFromTheCommandLine) {
    const std::string good = File("good.rlreplay");
    RaceAndSave("--scene SunsetOval --race Circuit --laps 1 --opponents 1 --seed 1", good);
    // The file is playable, so the refusal has to come from the added option. Each one is tried
    // alone, so one that is wrongly accepted cannot hide behind another.
    for (const char* extra : {" --race Drift", " --laps 4", " --scene CanyonLoop", " --save-replay x.rlreplay",
                              " --verify-replay x.rlreplay", " --autopilot-level Easy"}) {
        RamplineRun r = RamplineWithLog("--headless --replay " + good + extra + Fresh());
        EXPECT_EQ(r.code, 2) << extra << "\n" << r.out;
    }
}

}  // namespace
