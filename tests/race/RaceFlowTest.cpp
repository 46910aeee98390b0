// Whole races on the code-built track with scripted movers: the grid, the countdown, laps, finishing
// order, rewards and the mission, knock-outs, eliminations, checkpoint time-outs and pausing.
#include <gtest/gtest.h>

#include <set>

#include "race/RankManager.h"
#include "tests/race/RaceFixture.h"

using Brumo::RaceManager;
using Brumo::RankManager;
using RaceState = RaceManager::RaceState;
using nlohmann::json;

namespace racetest {

namespace {
json Rewards() {
    return json::array({{{"currency", 1000}, {"vehicleUnlock", "RocketUnlocked"}},
                        {{"currency", 500}},
                        {{"currency", 250}, {"trackUnlock", "CanyonUnlocked"}}});
}
}  // namespace

class RaceFlowTest : public RaceTest {
public:
    // Player plus opponents at the given speeds, racing for the rewards above.
    void Field(float playerSpeed, std::vector<float> opponents, json manager = json::object()) {
        json m = {{"raceRewards", Rewards()}};
        for (auto it = manager.begin(); it != manager.end(); ++it) m[it.key()] = it.value();
        RaceTest::Field(playerSpeed, opponents, m);
    }
};

TEST_F(RaceFlowTest, CircuitRaceFinishesEveryRacerAndPaysTheWinnerOnce) {
    Field(34, {30, 28, 26});
    LoadTrack();
    ASSERT_NE(RaceManager::instance.get(), nullptr);
    EXPECT_EQ(rm()._raceState, RaceState::Racing);  // the countdown runs in Racing
    EXPECT_FALSE(rm().raceStarted());
    RunRace();

    ASSERT_EQ(Racers().size(), 4u);
    std::set<int> positions;
    for (auto* s : Racers()) {
        EXPECT_TRUE(s->finishedRace) << s->racerDetails.racerName;
        EXPECT_EQ(s->LapsCompleted(), 3) << s->racerDetails.racerName;
        EXPECT_GT(s->bestLapCounter, 0);
        positions.insert(s->rank);
    }
    EXPECT_EQ(positions, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(Player()->finishOrder, 1);
    EXPECT_EQ(Named("Opp3")->finishOrder, 4);

    // A lap of the 100 m circle at 34 m/s takes about 18.4 s.
    EXPECT_NEAR(Player()->bestLapCounter, 2 * kPi * 100 / 34, 0.5f);
    EXPECT_EQ(rm()._raceState, RaceState::Complete);
    EXPECT_TRUE(rm().missionPassed());
    EXPECT_EQ(Prefs::GetInt("Currency"), 1000);
    EXPECT_EQ(Prefs::GetInt("TotalCurrency"), 1000);
    EXPECT_EQ(Prefs::GetInt("RocketUnlocked"), 1);
    EXPECT_EQ(Prefs::GetInt("levelLocking"), 1);
    EXPECT_EQ(Prefs::GetInt("FIRSTPOS_COUNT"), 1);
    EXPECT_TRUE(Prefs::HasKey("BestTimeFloatTrack"));

    // Finishing again (a stray second call) pays nothing more.
    LogCapture log;
    rm().EndRace(1);
    rm().CalculateRaceRewards(1);
    EXPECT_EQ(Prefs::GetInt("Currency"), 1000);

    rm().WriteReport();
    auto& rep = engine_->report();
    EXPECT_EQ(rep["race_type"], "Circuit");
    EXPECT_EQ(rep["laps"], 3);
    ASSERT_EQ(rep["racers"].size(), 4u);
    EXPECT_EQ(rep["racers"][0]["player"], true);
    EXPECT_EQ(rep["racers"][0]["position"], 1);
    EXPECT_EQ(rep["player"]["reward"], 1000);
    EXPECT_EQ(rep["player"]["currency"], 1000);
    EXPECT_EQ(rep["player"]["mission_passed"], true);
}

TEST_F(RaceFlowTest, ThePlayersPlaceIsTheOrderOfFinishingNotAStaleRank) {
    // The leader slows down 18 m before the line; the player, 8 m behind on the grid, passes it about
    // 0.3 s before the line. The rank written twice a second still says second when the player finishes.
    Field(30, {}, {{"playerStartRank", 2}, {"totalRacers", 2}, {"opponentCars", {"PlayerVehicles/Leader"}}});
    Write("templates/PlayerVehicles/Leader.json",
          json{{"name", "Leader"},
               {"components",
                {{{"type", "Statistics"}, {"racerDetails", {{"racerName", "Leader"}}}},
                 {{"type", "ProgressTracker"}},
                 {{"type", "TestMover"}, {"speed", 29.943}, {"slowAfter", 3 * (LineDistance(layout_) + layout_.lineBeforeNode0) - layout_.lineBeforeNode0 - 18}, {"slowSpeed", 20}}}}}
              .dump());
    LoadTrack();
    int writtenRank = 0;
    for (int f = 0; f < 60 * 120 && !Player()->finishedRace; ++f) {
        writtenRank = Player()->rank;
        Frames(1);
    }
    ASSERT_TRUE(Player()->finishedRace);
    EXPECT_FALSE(Named("Leader")->finishedRace);
    EXPECT_EQ(writtenRank, 2);
    EXPECT_EQ(Player()->finishOrder, 1);
    EXPECT_EQ(Player()->rank, 1);
    EXPECT_EQ(Prefs::GetInt("Currency"), 1000);
    EXPECT_EQ(Prefs::GetInt("FIRSTPOS_COUNT"), 1);
    EXPECT_TRUE(rm().missionPassed());
}

TEST_F(RaceFlowTest, MissionAndUnlockFollowTheTrackOfTheCareer) {
    struct Case {
        int track, levelLocking;
        float playerSpeed;  // against opponents at 30 and 29
        bool pass;
        int levelLockingAfter, trackAfter;
    } cases[] = {
        {0, 0, 40, true, 1, 1},     // a win on the newest track unlocks the next
        {19, 19, 29.5f, true, 20, 20},  // second on track 19 still passes
        {20, 20, 29.5f, true, 21, 21},
        {20, 20, 20, false, 20, 20},    // third on track 20 fails
        {5, 9, 40, true, 9, 5},         // a replayed older track unlocks nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("track " + std::to_string(c.track));
        TearDown();
        SetUp();
        Prefs::SetInt("levelLocking", c.levelLocking);
        Brumo::TrackSelection::Ensure()->trackIndex = c.track;
        Field(c.playerSpeed, {30, 29});
        LoadTrack();
        RunRace();
        ASSERT_TRUE(Player()->finishedRace);
        EXPECT_EQ(rm().missionPassed(), c.pass);
        EXPECT_TRUE(rm().holdsPlayer());
        EXPECT_EQ(Prefs::GetInt("levelLocking"), c.levelLockingAfter);
        EXPECT_EQ(Brumo::TrackSelection::instance->trackIndex, c.trackAfter);
    }
}

TEST_F(RaceFlowTest, LapKnockoutKnocksOutOneRacerPerLapAndEndsWithOne) {
    Field(32, {31, 30, 29}, {{"_raceType", "LapKnockout"}, {"totalLaps", 9}});
    LoadTrack();
    EXPECT_EQ(rm().totalLaps, 3);
    RunRace();
    int out = 0, finished = 0;
    for (auto* s : Racers()) {
        out += s->knockedOut;
        finished += s->finishedRace && !s->knockedOut;
    }
    EXPECT_EQ(out, 3);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(Player()->finishedRace);
    // Knocked out in order: the slowest first, at the end of lap 1.
    EXPECT_EQ(Named("Opp3")->knockoutOrder, 1);
    EXPECT_EQ(Named("Opp3")->LapsCompleted(), 0);
    EXPECT_EQ(Named("Opp2")->knockoutOrder, 2);
    EXPECT_EQ(Named("Opp1")->knockoutOrder, 3);
    EXPECT_EQ(RankManager::instance->currentRacers, 1);
}

TEST_F(RaceFlowTest, LapKnockoutLapsFollowTheRacersTheGridHolds) {
    layout_.spawnPoints = 3;
    Field(32, {31, 30, 29, 28, 27}, {{"_raceType", "LapKnockout"}});
    LoadTrack();
    EXPECT_EQ(rm().totalRacers, 3);
    EXPECT_EQ(rm().totalLaps, 2);
    EXPECT_EQ(Racers().size(), 3u);
}

TEST_F(RaceFlowTest, EliminationRemovesTheLastRacerEveryInterval) {
    Field(33, {32, 31, 30}, {{"_raceType", "Elimination"}, {"eliminationTime", 10}, {"totalLaps", 50}});
    LoadTrack();
    // Countdown (0.5 s delay + about 4 s), then one elimination every 10 s.
    Frames(60 * 5);
    ASSERT_TRUE(rm().raceStarted());
    Frames(60 * 10 + 10);
    EXPECT_TRUE(Named("Opp3")->knockedOut);
    EXPECT_FALSE(Named("Opp2")->knockedOut);
    Frames(60 * 10);
    EXPECT_TRUE(Named("Opp2")->knockedOut);
    EXPECT_FALSE(Named("Opp1")->knockedOut);
    Frames(60 * 10);
    EXPECT_TRUE(Named("Opp1")->knockedOut);
    // The player is the last one left and finishes at once, in first place.
    EXPECT_TRUE(Player()->finishedRace);
    EXPECT_TRUE(rm().raceCompleted());
    EXPECT_EQ(Prefs::GetInt("Currency"), 1000);
    // The lap clock counted down from 10 s and ran on below zero; it reads zero, and the laps completed
    // meanwhile were stored as the time they took.
    EXPECT_LT(Player()->lapTimeCounter, 0);
    EXPECT_EQ(Player()->currentLapTime, "00:00:00");
    EXPECT_GE(Player()->LapsCompleted(), 1);
    EXPECT_NEAR(Player()->bestLapCounter, 2 * kPi * 100 / 33, 0.5f);
    EXPECT_NEAR(Prefs::GetFloat("BestTimeFloatTrack"), Player()->bestLapCounter, 1e-3f);
    EXPECT_EQ(Prefs::GetString("BestTimeTrack").find('-'), std::string::npos);
}

TEST_F(RaceFlowTest, EliminatedPlayerIsKnockedOutAndTheLastOpponentWins) {
    Field(25, {32, 31}, {{"_raceType", "Elimination"}, {"eliminationTime", 8}, {"totalLaps", 50}});
    LoadTrack();
    Frames(60 * 14);
    EXPECT_TRUE(Player()->knockedOut);
    EXPECT_EQ(rm()._raceState, RaceState::KnockedOut);
    Frames(60 * 8);
    EXPECT_TRUE(Named("Opp2")->knockedOut);
    EXPECT_TRUE(Named("Opp1")->finishedRace);
    EXPECT_FALSE(rm().raceCompleted());  // no reward for a knocked-out player
    EXPECT_FALSE(Prefs::HasKey("Currency"));
}

TEST_F(RaceFlowTest, CheckpointRaceKnocksOutTheRacerWhoRunsOutOfTime) {
    // 10 s on the clock, 10 s more at each checkpoint 150 m apart: 20 m/s makes it, 12 m/s does not.
    layout_.checkpointsAt = {150, 300, 450};
    Field(20, {12}, {{"_raceType", "Checkpoints"}, {"initialCheckpointTime", 10}, {"totalLaps", 1}});
    LoadTrack();
    RunRace();
    EXPECT_TRUE(Named("Opp1")->knockedOut);
    EXPECT_FALSE(Player()->knockedOut);
    EXPECT_TRUE(Player()->finishedRace);
    EXPECT_EQ(Player()->checkpoint, 3);  // each of the three checkpoints once
    EXPECT_EQ(Player()->finishOrder, 1);
    // The lap clock counts down; the lap time is the time the lap took.
    EXPECT_NEAR(Player()->bestLapCounter, 2 * kPi * 100 / 20, 0.5f);
    EXPECT_EQ(Player()->currentLapTime.find('-'), std::string::npos);
}

TEST_F(RaceFlowTest, PausingWhileKnockedOutResumesKnockedOut) {
    Field(25, {32, 31}, {{"_raceType", "Elimination"}, {"eliminationTime", 8}, {"totalLaps", 50}});
    LoadTrack();
    Frames(60 * 14);
    ASSERT_EQ(rm()._raceState, RaceState::KnockedOut);
    rm().PauseRace();
    EXPECT_EQ(rm()._raceState, RaceState::Paused);
    EXPECT_EQ(Time::timeScale(), 0);
    rm().PauseRace();
    EXPECT_EQ(rm()._raceState, RaceState::KnockedOut);
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(RaceFlowTest, PauseOnTheStartingGridDoesNothing) {
    Field(30, {29}, {{"showStartingGrid", true}});
    LoadTrack();
    ASSERT_EQ(rm()._raceState, RaceState::StartingGrid);
    rm().PauseRace();
    EXPECT_EQ(rm()._raceState, RaceState::StartingGrid);
    EXPECT_EQ(Time::timeScale(), 1);
    // The grid's start button starts the countdown.
    rm().BeginCountdown(0);
    EXPECT_EQ(rm()._raceState, RaceState::Racing);
}

TEST_F(RaceFlowTest, PauseAndResumeDuringTheRace) {
    Field(30, {29});
    LoadTrack();
    Frames(60 * 8);
    float before = Player()->totalTimeCounter;
    rm().PauseRace();
    Frames(120);
    EXPECT_FLOAT_EQ(Player()->totalTimeCounter, before);  // race clocks stop at time scale 0
    rm().PauseRace();
    EXPECT_EQ(rm()._raceState, RaceState::Racing);
    Frames(60);
    EXPECT_GT(Player()->totalTimeCounter, before);
}

TEST_F(RaceFlowTest, OpponentNamesComeFromThePoolAndAShortPoolKeepsTemplateNames) {
    Write("text/RacerNames.txt", "Ada\nBeto\n");
    Field(30, {29, 28, 27, 26}, {{"assignAiRacerNames", true}});
    LoadTrack();
    std::multiset<std::string> names;
    for (auto* s : Racers())
        if (!s->IsPlayer()) names.insert(s->racerDetails.racerName);
    EXPECT_EQ(names.count("Ada"), 1u);
    EXPECT_EQ(names.count("Beto"), 1u);
    // The pool ran dry after two: the other two keep their template names.
    int templateNames = 0;
    for (auto& n : names) templateNames += n.rfind("Opp", 0) == 0;
    EXPECT_EQ(templateNames, 2);
    EXPECT_EQ(Player()->racerDetails.racerName, "You");
}

TEST_F(RaceFlowTest, MissingNameListKeepsTemplateNames) {
    Field(30, {29}, {{"assignAiRacerNames", true}});
    LogCapture log;
    LoadTrack();
    EXPECT_TRUE(log.Contains("Names not found!"));
    EXPECT_EQ(Named("Opp1")->racerDetails.racerName, "Opp1");
}

TEST_F(RaceFlowTest, BrokenTracksReportAndSpawnNothing) {
    struct Case {
        const char* what;
        std::function<void(RaceFlowTest&)> make;
        const char* error;
    } cases[] = {
        {"no player vehicle", [](RaceFlowTest& t) { t.Field(30, {29}, {{"playerCar", nullptr}}); }, "Please add a player vehicle!"},
        {"no spawn points", [](RaceFlowTest& t) { t.layout_.spawnPoints = 0; t.Field(30, {29}); }, "No spawn points"},
        {"empty route", [](RaceFlowTest& t) { t.layout_.nodes = 0; t.Field(30, {29}); }, "The race route has no nodes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.make(*this);
        LogCapture log;
        LoadTrack();
        Frames(60 * 10);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.error));
        if (std::string(c.what) != "empty route") {
            EXPECT_TRUE(Racers().empty());
        }
    }
}

TEST_F(RaceFlowTest, RewardForANonPositionIsAnErrorAndPaysNothing) {
    Field(30, {29});
    LoadTrack();
    for (int pos : {0, -3}) {
        LogCapture log;
        rm().CalculateRaceRewards(pos);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "No race reward for position")) << pos;
    }
    rm().CalculateRaceRewards(4);  // beyond the three rewards: nothing
    EXPECT_FALSE(Prefs::HasKey("Currency"));
}

}  // namespace racetest
