// Headless races on the shipped tracks with the real binary: the race options write the menu's keys, the
// race runs to its end with physics and the AI drivers, and its JSON line is reproducible.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/support/Rampline.h"
#include "tests/support/TestName.h"

namespace {

class HeadlessRace : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("rl-race-cli-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // A fresh store for every run, so that runs compare.
    RamplineRun Race(const std::string& args) {
        std::filesystem::remove_all(dir_);
        return Rampline("--headless --autoplay --data-dir " + dir_.string() + " " + args);
    }
    std::filesystem::path dir_;
    static inline int counter_ = 0;
};

nlohmann::json WithoutWallClock(nlohmann::json j) {
    j.erase("wall_seconds");
    return j;
}

}  // namespace

TEST_P(HeadlessRace, ThreeLapCircuitWithSevenOpponentsFinishesEveryoneAndRepeats) {
    const std::string args = std::string("--scene ") + GetParam() +
                             " --race Circuit --laps 3 --opponents 7 --difficulty Medium --seed 11";
    RamplineRun a = Race(args);
    ASSERT_EQ(a.code, 0);
    nlohmann::json j = LastLine(a.out);
    ASSERT_TRUE(j.is_object()) << a.out;
    EXPECT_EQ(j["scene"], GetParam());
    EXPECT_EQ(j["race_type"], "Circuit");
    EXPECT_EQ(j["laps"], 3);
    ASSERT_EQ(j["racers"].size(), 8u);
    std::set<int> positions;
    int players = 0;
    for (auto& r : j["racers"]) {
        EXPECT_TRUE(r["finished"].get<bool>()) << r.dump();
        EXPECT_FALSE(r["knocked_out"].get<bool>()) << r.dump();
        EXPECT_EQ(r["laps_completed"], 3) << r.dump();
        // Tracks are 1.1 to 1.6 km: a lap takes between half a minute and two minutes.
        double best = r["best_lap"].get<double>();
        EXPECT_GT(best, 30.0) << r.dump();
        EXPECT_LT(best, 120.0) << r.dump();
        EXPECT_GE(r["total_time"].get<double>(), 3 * best - 1e-3) << r.dump();
        positions.insert(r["position"].get<int>());
        players += r["player"].get<bool>();
    }
    EXPECT_EQ(positions, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(players, 1);

    // The reward of the player's place is in the account (a fresh store: the account holds just that).
    const nlohmann::json& p = j["player"];
    EXPECT_EQ(p["currency"], p["reward"]);
    int place = 0;
    for (auto& r : j["racers"])
        if (r["player"].get<bool>()) place = r["position"];
    const int rewards[] = {1500, 900, 500, 250, 0, 0, 0, 0};
    EXPECT_EQ(p["reward"], rewards[place - 1]);
    EXPECT_EQ(p["mission_passed"], place <= 3);

    RamplineRun b = Race(args);
    EXPECT_EQ(WithoutWallClock(LastLine(b.out)), WithoutWallClock(j));
}

INSTANTIATE_TEST_SUITE_P(Tracks, HeadlessRace, ::testing::Values("SunsetOval", "CanyonLoop", "HarbourCircuit"),
                         [](const auto& info) { return TestName(info.param); });

class HeadlessRaceTypes : public HeadlessRace {};

TEST_F(HeadlessRaceTypes, LapKnockoutWithFourRacersEndsWithOne) {
    RamplineRun a = Race("--scene SunsetOval --race LapKnockout --laps 9 --opponents 3 --seed 3");
    ASSERT_EQ(a.code, 0);
    nlohmann::json j = LastLine(a.out);
    ASSERT_TRUE(j.is_object()) << a.out;
    EXPECT_EQ(j["laps"], 3);
    ASSERT_EQ(j["racers"].size(), 4u);
    int out = 0, finished = 0;
    for (auto& r : j["racers"]) {
        out += r["knocked_out"].get<bool>();
        finished += r["finished"].get<bool>() && !r["knocked_out"].get<bool>();
    }
    EXPECT_EQ(out, 3);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(j["racers"][0]["knocked_out"].get<bool>());
}

TEST_F(HeadlessRaceTypes, EliminationEndsWithOneRacerLeft) {
    RamplineRun a = Race("--scene CanyonLoop --race Elimination --laps 20 --opponents 3 --seed 5");
    ASSERT_EQ(a.code, 0);
    nlohmann::json j = LastLine(a.out);
    ASSERT_TRUE(j.is_object()) << a.out;
    int out = 0;
    for (auto& r : j["racers"]) out += r["knocked_out"].get<bool>();
    EXPECT_EQ(out, 3);
    EXPECT_TRUE(j["racers"][0]["finished"].get<bool>());
    // Three eliminations 30 s apart.
    EXPECT_GE(j["game_seconds"].get<double>(), 90.0);
}

// A checkpoint race on every shipped track gives a driver time enough to keep its clock: the player's
// autopilot at the middle level finishes the laps ahead of the slowest opponents, and the clock stops
// nobody who drives at the pace of the field. (The tracks once timed out every car on HarbourCircuit.)
TEST_P(HeadlessRace, CheckpointRaceAgainstTheEasiestFieldIsFinishedByThePlayer) {
    RamplineRun a = Race(std::string("--scene ") + GetParam() +
                         " --race Checkpoints --laps 2 --opponents 3 --difficulty Easy --seed 3");
    ASSERT_EQ(a.code, 0);
    nlohmann::json j = LastLine(a.out);
    ASSERT_TRUE(j.is_object()) << a.out;
    ASSERT_EQ(j["racers"].size(), 4u);
    int finished = 0;
    for (auto& r : j["racers"]) {
        finished += r["finished"].get<bool>();
        if (!r["player"].get<bool>()) continue;
        EXPECT_TRUE(r["finished"].get<bool>()) << r.dump();
        EXPECT_FALSE(r["knocked_out"].get<bool>()) << r.dump();
        EXPECT_EQ(r["laps_completed"], 2) << r.dump();
    }
    EXPECT_GE(finished, 3) << j.dump();
}

// The player's autopilot drives at its own level: with no opponents the race's difficulty changes
// nothing of the player's race, while the autopilot's level does.
TEST_F(HeadlessRaceTypes, TheAutopilotKeepsItsLevelWhateverTheRacesDifficulty) {
    auto playerTime = [&](const std::string& extra) {
        RamplineRun r = Race("--scene SunsetOval --race Circuit --laps 1 --opponents 0 --seed 2 " + extra);
        EXPECT_EQ(r.code, 0) << extra;
        nlohmann::json j = LastLine(r.out);
        EXPECT_TRUE(j.is_object() && j["racers"].size() == 1u) << r.out;
        return j.is_object() && !j["racers"].empty() ? j["racers"][0]["total_time"].get<double>() : -1.0;
    };
    const double easyRace = playerTime("--difficulty Easy");
    EXPECT_GT(easyRace, 0);
    EXPECT_EQ(playerTime("--difficulty Hard"), easyRace);
    EXPECT_EQ(playerTime("--difficulty Medium --autopilot-level medium"), easyRace);  // Medium is the default
    const double hardPilot = playerTime("--difficulty Easy --autopilot-level Hard");
    const double easyPilot = playerTime("--difficulty Hard --autopilot-level Easy");
    EXPECT_LT(hardPilot, easyRace);
    EXPECT_GT(easyPilot, easyRace);
}

TEST_F(HeadlessRaceTypes, BadRaceOptionsAreRefused) {
    // ("--race drift" is a race type: names match in any case.)
    for (const char* bad : {"--race drifting", "--laps 0", "--laps two", "--opponents -1", "--difficulty Insane",
                            "--autopilot-level Custom", "--autopilot-level Hardest"}) {
        RamplineRun r = Race(std::string("--scene SunsetOval ") + bad);
        EXPECT_EQ(r.code, 2) << bad;
    }
    // A scene with no race manager: the ramp level's file mentions no "RaceManager" type.
    EXPECT_EQ(Race("--scene MegaRamp --race Circuit").code, 2);
}

TEST(TrackScenes, MatchTheirGenerator) {
    if (std::system("python3 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    std::string cmd = std::string("python3 ") + RAMPLINE_SOURCE_DIR + "/tools/gen_tracks.py --check";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "run tools/gen_tracks.py and commit the track scenes";
}
