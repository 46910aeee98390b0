// The scene-free race rules: the time format, the grid clamp, the race-type table, the mission table.
#include <gtest/gtest.h>

#include <limits>

#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"

using Brumo::RaceManager;
using Brumo::RaceRules;
using RaceType = RaceManager::RaceType;
using TimerType = RaceManager::TimerType;

// Text is minutes, seconds and hundredths: 83.456 splits into 1 minute, 23 seconds and 45
// hundredths, the remaining 0.006 being dropped. NaN and infinity need handling before any
// conversion to an integer, because C++ leaves that conversion undefined. The infinite row
// therefore expects a finite ceiling of 600000 minutes, which is 36,000,000 seconds.
TEST(FormatTime, MinutesSecondsAndHundredthsInFloatArithmetic) {
    struct Case {
        float t;
        const char* text;
    } cases[] = {
        {0.0f, "00:00:00"},
        {0.01f, "00:00:01"},     // 0.01f * 100 rounds to exactly 1 in float
        {59.999f, "00:59:99"},   // hundredths truncate, they never round up into the next second
        {83.456f, "01:23:45"},
        {3600.0f, "60:00:00"},
        {6000.5f, "100:00:50"},  // minutes grow past two digits
        {-0.5f, "00:00:00"},     // a count-down clock below zero reads zero, never "-00:00:-50"
        {-140.0f, "00:00:00"},   // ... and never "-02:-20:00"
        {std::numeric_limits<float>::quiet_NaN(), "00:00:00"},
        {std::numeric_limits<float>::infinity(), "600000:00:00"},
    };
    // The rows carry no label, so the streamed time identifies the one that failed.
    for (const Case& c : cases) EXPECT_EQ(RaceManager::FormatTime(c.t), c.text) << c.t;
}

TEST(RaceRules, SetValueAndReplaceString) {
    // The result stays between 1 and the second argument: 10 drops to 8, 4 passes through, and 0
    // and -3 rise to 1.
    EXPECT_EQ(RaceManager::SetValue(10, 8), 8);
    EXPECT_EQ(RaceManager::SetValue(4, 8), 4);
    EXPECT_EQ(RaceManager::SetValue(0, 8), 1);
    EXPECT_EQ(RaceManager::SetValue(-3, 8), 1);
    // With a maximum of 0 the two limits conflict and the upper one wins. Raising to 1 first and
    // capping last gives 0; the reverse order would give 1.
    EXPECT_EQ(RaceManager::SetValue(3, 0), 0);  // no grid at all: the caller reports it before clamping
    // Both copies of the suffix must go, not just the first match.
    EXPECT_EQ(RaceManager::ReplaceString("Racer(Clone)(Clone)", "(Clone)"), "Racer");
    EXPECT_EQ(RaceManager::ReplaceString("Racer", ""), "Racer");
}

// Lap knockout ignores the requested laps and runs one fewer than its racers, so 4 racers give 3
// laps. A single racer is first raised to 2, giving 1 lap. Time trial and drift cut the field to
// one racer, and drift picks its timer by the time limit flag.
TEST(RaceRules, RaceTypeConfigurationTable) {
    struct Case {
        RaceType type;
        int racersIn, lapsIn;
        bool timeLimit;
        int racers, laps;
        TimerType timer;
        bool replay, grid;
        float eliminationCounter;
    } cases[] = {
        {RaceType::Circuit, 6, 3, false, 6, 3, TimerType::CountUp, true, true, 0},
        {RaceType::LapKnockout, 4, 9, false, 4, 3, TimerType::CountUp, true, true, 0},
        {RaceType::LapKnockout, 1, 9, false, 2, 1, TimerType::CountUp, true, true, 0},
        {RaceType::TimeTrial, 6, 3, false, 1, 3, TimerType::CountUp, false, false, 0},  // the flying start, no grid
        {RaceType::SpeedTrap, 6, 3, false, 6, 3, TimerType::CountDown, true, true, 0},  // keeps the configured timer
        {RaceType::Checkpoints, 6, 3, false, 6, 3, TimerType::CountDown, true, true, 0},
        {RaceType::Elimination, 1, 3, false, 2, 3, TimerType::CountDown, true, true, 30},
        {RaceType::Drift, 6, 3, false, 1, 3, TimerType::CountUp, true, false, 0},
        {RaceType::Drift, 6, 3, true, 1, 3, TimerType::CountDown, true, false, 0},
    };
    for (const Case& c : cases) {
        RaceManager::RaceSetup s;
        s.raceType = c.type;
        s.totalRacers = c.racersIn;
        s.totalLaps = c.lapsIn;
        s.timeLimit = c.timeLimit;
        s.timerType = TimerType::CountDown;  // every type but SpeedTrap sets its own
        // Starting from true means the time trial and drift rows pass only if Configure switches
        // the grid off.
        s.showStartingGrid = true;
        // The rules object is held for the whole row because it is asked again after Configure has
        // edited the setup in place.
        std::unique_ptr<RaceRules> rules = RaceRules::Make(c.type);
        rules->Configure(s);
        const char* name = RaceManager::RaceTypeName(c.type);
        EXPECT_EQ(s.totalRacers, c.racers) << name;
        EXPECT_EQ(s.totalLaps, c.laps) << name;
        EXPECT_EQ(s.timerType, c.timer) << name;
        EXPECT_EQ(s.enableReplay, c.replay) << name;
        EXPECT_EQ(s.showStartingGrid, c.grid) << name;
        EXPECT_EQ(rules->EliminationCountdown(), c.eliminationCounter) << name;
    }
}

// ClampToGrid runs here without Configure, so the minimum of two racers is not applied: one slot
// leaves one knockout racer, and the lap count stays at 1 instead of falling to 0.
TEST(RaceRules, TheGridClampComesBeforeTheRacerCountRules) {
    struct Case {
        const char* what;
        RaceType type;
        // Spawn points cap the racers, and the capped racer count then caps the player's rank.
        // Rank 7 with 3 racers on 8 spawn points becomes 3, not 7.
        int racers, laps, playerRank, spawnPoints;
        int racersOut, lapsOut, rankOut;
    } cases[] = {
        {"more racers than spawn points", RaceType::Circuit, 10, 3, 4, 8, 8, 3, 4},
        {"player slot beyond the racers", RaceType::Circuit, 3, 3, 7, 8, 3, 3, 3},
        {"laps of 0 become 1", RaceType::Circuit, 4, 0, 1, 8, 4, 1, 1},
        {"laps of 5000 become 1000", RaceType::Circuit, 4, 5000, 1, 8, 4, 1000, 1},
        // Ten requested knock-out racers on an eight-slot grid race eight, so seven laps (not nine).
        {"lap knockout after the clamp", RaceType::LapKnockout, 10, 9, 1, 8, 8, 7, 1},
        {"lap knockout on a single slot", RaceType::LapKnockout, 2, 1, 1, 1, 1, 1, 1},
        {"elimination keeps its racers on a small grid", RaceType::Elimination, 6, 3, 1, 3, 3, 3, 1},
    };
    for (const Case& c : cases) {
        RaceManager::RaceSetup s;
        s.raceType = c.type;
        s.totalRacers = c.racers;
        s.totalLaps = c.laps;
        s.playerStartRank = c.playerRank;
        // The temporary rules object lives until this statement ends, so ClampToGrid may use the
        // reference only during the call.
        RaceManager::ClampToGrid(s, c.spawnPoints, *RaceRules::Make(c.type));
        EXPECT_EQ(s.totalRacers, c.racersOut) << c.what;
        EXPECT_EQ(s.totalLaps, c.lapsOut) << c.what;
        EXPECT_EQ(s.playerStartRank, c.rankOut) << c.what;
    }
}

// The pass mark tightens with the track index: rank 3 or better up to track 19, rank 2 or better
// from 20 to 29, and only rank 1 from 30. The rows sit on both sides of each step. Ranks below 1
// fail, so a plain "rank at most N" test would not be enough.
TEST(RaceRules, MissionResultByRankAndTrack) {
    struct Case {
        int rank, track;
        bool pass;
    } cases[] = {
        {1, 0, true},   {3, 0, true},   {4, 0, false},  {3, 19, true},  {3, 20, false}, {2, 20, true},
        {2, 29, true},  {2, 30, false}, {1, 30, true},  {1, 45, true},  {0, 0, false},  {-1, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaceManager::MissionPassed(c.rank, c.track), c.pass) << "rank " << c.rank << " on track " << c.track;
}

// Going against the route needs a speed of at least 5 and an absolute yaw difference from 120 to
// 230, both ends included. 180 against 60 differs by exactly 120 and counts; 60.1 leaves 119.9 and
// does not. 10 against 190 gives -180, which counts only because the sign is dropped.
TEST(RaceRules, WrongWayAndFlipThresholds) {
    using Brumo::Statistics;
    struct Case {
        float targetYaw, racerYaw, speed;
        bool against;
    } cases[] = {
        {180, 60, 10, true},   {180, 60.1f, 10, false}, {230, 0, 10, true}, {230.1f, 0, 10, false},
        {10, 190, 5, true},    {10, 190, 4.99f, false}, {350, 10, 30, false},  // 340 apart, not wrapped
        {90, 90, 30, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Statistics::AgainstRoute(c.targetYaw, c.racerYaw, c.speed), c.against)
            << c.targetYaw << " vs " << c.racerYaw << " at " << c.speed;
    // Unlike the yaw range above, this one excludes both ends: 80 and 280 are not flipped, while
    // 80.1 and 279.9 are.
    EXPECT_FALSE(Statistics::Flipped(80));
    EXPECT_TRUE(Statistics::Flipped(80.1f));
    EXPECT_TRUE(Statistics::Flipped(180));
    EXPECT_TRUE(Statistics::Flipped(279.9f));
    EXPECT_FALSE(Statistics::Flipped(280));
    EXPECT_FALSE(Statistics::Flipped(0));
}
