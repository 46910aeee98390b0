// The race farm's bars, read from small results tables (`tools/race-farm --from TABLE`): one track, one
// race type, Easy and Hard on two seeds each, every row a race that meets every bar, then one fault per
// case. The farm reads the table only; no race runs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

// A race of four that meets every bar: the player wins against Easy and is third against Hard; the Hard
// field is quicker.
json GoodRow(const std::string& race, const std::string& difficulty, int seed) {
    const bool easy = difficulty == "Easy";
    return {{"track", "SunsetOval"}, {"race", race}, {"difficulty", difficulty}, {"seed", seed},
            {"racers", 4}, {"finished", 4}, {"knocked_out", 0}, {"unfinished", 0},
            {"player_position", easy ? 1 : 3}, {"player_finished", true}, {"player_knocked_out", false},
            {"opponents_knocked_out", 0},
            {"grid_order", seed == 1 ? json{2, 1, 3, 4} : json{3, 1, 2, 4}},
            {"winner_time", easy ? 150.0 : 120.0}, {"mean_time", easy ? 160.0 : 125.0},
            {"lead_changes", 2}, {"overtakes", 5}, {"collisions", 3}, {"respawns", 0},
            {"stuck_longest", 1.0}, {"nitro_seconds", easy ? 4.0 : 12.0}, {"game_seconds", 160.0},
            {"wall_seconds", 1.0}};
}

struct FarmRun {
    int code;
    std::string out;
};

FarmRun Summarise(const std::vector<json>& rows, const std::string& options = "") {
    const std::filesystem::path table =
        std::filesystem::temp_directory_path() / ("rl-farm-bars-" + std::to_string(::getpid()) + ".jsonl");
    {
        std::ofstream f(table);
        for (const json& r : rows) f << r.dump() << "\n";
    }
    const std::string cmd = std::string("python3 ") + RAMPLINE_SOURCE_DIR + "/tools/race-farm --from " +
                            table.string() + " " + options + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    const int status = pclose(p);
    std::filesystem::remove(table);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Two seeds at Easy and two at Hard; `fault` changes the rows it wants to.
std::vector<json> Table(const std::string& race, const std::function<void(json&)>& fault = {}) {
    std::vector<json> rows;
    for (const char* d : {"Easy", "Hard"})
        for (int seed : {1, 2}) {
            rows.push_back(GoodRow(race, d, seed));
            if (fault) fault(rows.back());
        }
    return rows;
}

class RaceFarmBars : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("python3 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    }
};

TEST_F(RaceFarmBars, ATableOfGoodRacesMeetsEveryBar) {
    for (const char* race : {"Circuit", "Checkpoints", "LapKnockout"}) {
        FarmRun r = Summarise(Table(race));
        EXPECT_EQ(r.code, 0) << race << "\n" << r.out;
        EXPECT_NE(r.out.find("Every bar met."), std::string::npos) << r.out;
    }
}

TEST_F(RaceFarmBars, EachFaultMissesItsBar) {
    struct Case {
        const char* what;
        const char* race;
        std::function<void(json&)> fault;
        const char* bar;  // a piece of the line that names the bar missed
    } cases[] = {
        {"the player timed out in a checkpoint race", "Checkpoints",
         [](json& r) {
             if (r["difficulty"] == "Hard" && r["seed"] == 2) {
                 r["player_finished"] = false, r["player_knocked_out"] = true, r["finished"] = 3;
                 r["knocked_out"] = 1, r["player_position"] = 4;
             }
         },
         "SunsetOval Checkpoints Hard: the player neither finished nor placed in 1 of 2 races"},
        {"every racer timed out", "Checkpoints",
         [](json& r) {
             if (r["difficulty"] != "Easy" || r["seed"] != 1) return;
             r["finished"] = 0, r["knocked_out"] = 4, r["opponents_knocked_out"] = 3;
             r["player_finished"] = false, r["player_knocked_out"] = true;
             r["winner_time"] = nullptr, r["mean_time"] = nullptr;
         },
         "SunsetOval Checkpoints Easy: 1 of 2 races knocked out the whole field"},
        {"a race stopped with a racer still driving", "Circuit",
         [](json& r) {
             if (r["difficulty"] == "Hard" && r["seed"] == 1) r["unfinished"] = 1, r["finished"] = 3;
         },
         "stopped with racers neither finished nor out"},
        {"the Easy field is as quick as the Hard one", "Circuit",
         [](json& r) { r["mean_time"] = 125.0; },
         "SunsetOval Circuit: the Hard field (125.0 s) is not faster than the Easy field (125.0 s)"},
        {"the player places as well against Hard as against Easy", "Circuit",
         [](json& r) { r["player_position"] = 1; },
         "the player places no better against Easy (1.0) than against Hard (1.0)"},
        {"the player is knocked out against Easy only", "LapKnockout",
         [](json& r) {
             if (r["difficulty"] == "Easy" && r["seed"] == 1)
                 r["player_finished"] = false, r["player_knocked_out"] = true, r["player_position"] = 2;
         },
         "the player is knocked out more often against Easy (50%) than against Hard (0%)"},
        {"the player never on the podium against Easy", "Circuit",
         [](json& r) {
             if (r["difficulty"] == "Easy") r["player_position"] = r["seed"] == 1 ? 4 : 1;
         },
         "SunsetOval Circuit Easy: the player was on the podium in only 1 of 2 races"},
        {"the player never wins below its level", "Circuit",
         [](json& r) {
             if (r["difficulty"] == "Easy") r["player_position"] = 2;
         },
         "SunsetOval Circuit Easy: the player won none of 2 races"},
    };
    for (const Case& c : cases) {
        FarmRun r = Summarise(Table(c.race, c.fault));
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.bar), std::string::npos) << c.what << "\n" << r.out;
    }
}

// A player knocked out in turn in a lap knock-out has its place; the same in a circuit (a race that
// knocks nobody out by its format) misses the bar.
TEST_F(RaceFarmBars, AKnockedOutPlayerIsPlacedOnlyInARaceThatKnocksOut) {
    auto outAtHard = [](json& r) {
        if (r["difficulty"] != "Hard") return;
        r["player_finished"] = false, r["player_knocked_out"] = true, r["player_position"] = 4;
        r["finished"] = 3, r["knocked_out"] = 1;
    };
    FarmRun knockout = Summarise(Table("Elimination", outAtHard));
    EXPECT_EQ(knockout.code, 0) << knockout.out;
    FarmRun circuit = Summarise(Table("Circuit", outAtHard));
    EXPECT_EQ(circuit.code, 1) << circuit.out;
    EXPECT_NE(circuit.out.find("SunsetOval Circuit Hard: the player neither finished nor placed in 2 of 2 races"),
              std::string::npos) << circuit.out;
}

// The player's own level sets which difficulties must be won: driven at Medium, a Hard field need not be
// beaten, an Easy one must.
TEST_F(RaceFarmBars, TheRacesToWinAreThoseBelowThePlayersLevel) {
    auto neverWins = [](json& r) { r["player_position"] = r["difficulty"] == "Easy" ? 2 : 3; };
    FarmRun medium = Summarise(Table("Circuit", neverWins), "--autopilot-level Medium");
    EXPECT_NE(medium.out.find("Easy: the player won none"), std::string::npos) << medium.out;
    EXPECT_EQ(medium.out.find("Hard: the player won none"), std::string::npos) << medium.out;
    FarmRun easy = Summarise(Table("Circuit", neverWins), "--autopilot-level Easy");
    EXPECT_EQ(easy.out.find("won none"), std::string::npos) << easy.out;
}

}  // namespace
