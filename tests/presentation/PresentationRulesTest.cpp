// The presentation's rules on their own: the HUD lines of every race type against that type's rules, the
// panels of each race state, row bounds, the chase camera's yaw, the angle clamp, the playlist order, the
// racer pointer of an upside-down racer, the name tag's visibility and the blinking label.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Random.h"
#include "presentation/CinematicCamera.h"
#include "presentation/PlayerCamera.h"
#include "presentation/RaceUI.h"
#include "presentation/RacerName.h"
#include "presentation/RacerPointer.h"
#include "presentation/SoundManager.h"
#include "presentation/TextAlpha.h"
#include "race/rules/RaceRules.h"

using Brumo::PlayerCamera;
using Brumo::RaceManager;
using Brumo::RaceRules;
using Brumo::RaceUI;
using Brumo::SoundManager;
using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;

namespace {

// The player of every row: position 2 of 4, on lap 2 of 3, 3 checkpoints passed of 6 a lap, 12 s left on
// the elimination clock, one lap done.
RaceUI::HudState SampleState() {
    RaceUI::HudState s;
    s.rank = 2;
    s.currentRacers = 4;
    s.lap = 2;
    s.totalLaps = 3;
    s.checkpoint = 3;
    s.checkpointCount = 6;
    s.currentLapTime = "00:12:34";
    s.totalRaceTime = "01:02:03";
    s.prevLapTime = "00:50:00";
    s.eliminationCounter = 12.5f;
    return s;
}

struct HudRow {
    RaceType type;
    std::string rank, lap, currentLapTime, totalTime, previousLapTime;
};

}  // namespace

TEST(RaceHud, EveryRaceTypeShowsTheLinesItsRulesCallFor) {
    const std::vector<HudRow> table = {
        {RaceType::Circuit, "Pos 2/4", "Lap 2/3", "Current 00:12:34", "Total 01:02:03", "Last 00:50:00"},
        {RaceType::LapKnockout, "Pos 2/4", "Lap 2/3", "Current 00:12:34", "Total 01:02:03", "Last 00:50:00"},
        {RaceType::SpeedTrap, "Pos 2/4", "Lap 2/3", "Current 00:12:34", "Total 01:02:03", "Last 00:50:00"},
        {RaceType::TimeTrial, "Pos 2/4", "Lap 2", "Current 00:12:34", "Total 01:02:03", "Last 00:50:00"},
        {RaceType::Checkpoints, "Pos 2/4", "CP 3/18", "Time : 00:12:34", "", ""},
        {RaceType::Elimination, "Pos 2/4", "Lap 2/3", "Time : 00:12:50", "Total 01:02:03", "Last 00:50:00"},
        {RaceType::Drift, "", "Lap 2/3", "Time 00:12:34", "Total 01:02:03", "Last 00:50:00"},
    };
    // The HUD refreshes one set of lines in place: whatever it showed before, each race type's lines come
    // out as a fresh set would (the table is run forwards, then backwards into the same lines).
    RaceUI::HudLines reused;
    std::vector<HudRow> twice = table;
    twice.insert(twice.end(), table.rbegin(), table.rend());
    for (const HudRow& row : twice) {
        SCOPED_TRACE(RaceManager::RaceTypeName(row.type));
        const std::unique_ptr<RaceRules> made = RaceRules::Make(row.type);
        const RaceRules& rules = *made;
        const RaceUI::HudLines l = RaceUI::LinesFor(RaceUI::StyleFor(rules, row.type), SampleState());
        RaceUI::LinesFor(RaceUI::StyleFor(rules, row.type), SampleState(), reused);
        EXPECT_TRUE(reused == l) << "refreshed in place: " << reused.rank << " | " << reused.lap << " | "
                                 << reused.currentLapTime << " | " << reused.totalTime << " | " << reused.previousLapTime;
        EXPECT_EQ(l.rank, row.rank);
        EXPECT_EQ(l.lap, row.lap);
        EXPECT_EQ(l.currentLapTime, row.currentLapTime);
        EXPECT_EQ(l.totalTime, row.totalTime);
        EXPECT_EQ(l.previousLapTime, row.previousLapTime);
        EXPECT_EQ(l.bestLapTime, "Best --:--:--");

        // What the rules say, seen on the HUD: laps without end have no lap count, a race that counts time
        // checkpoints counts them, an elimination race shows its elimination clock.
        const bool checkpoints = rules.Counts(Brumo::Checkpoint::CheckpointType::TimeCheckpoint);
        EXPECT_EQ(l.lap.rfind("CP ", 0) == 0, checkpoints);
        if (!checkpoints) {
            EXPECT_EQ(l.lap.find('/') != std::string::npos, !rules.EndlessLaps());
        }
        EXPECT_EQ(l.currentLapTime == "Time : 00:12:50", rules.KnockOutReason() == Brumo::RacerKnockedOut::Why::Eliminated);
        EXPECT_EQ(RaceUI::StyleFor(rules, row.type).speedTrapNames, rules.RanksBySpeedTrap());
    }
}

TEST(RaceHud, LapTimeLinesBeforeAnyLapAndWithAStoredBest) {
    RaceUI::HudState s = SampleState();
    s.prevLapTime.clear();
    RaceUI::HudLines l = RaceUI::LinesFor({}, s);
    EXPECT_EQ(l.previousLapTime, "Last --:--:--");
    EXPECT_EQ(l.bestLapTime, "Best --:--:--");
    s.hasStoredBest = true;
    s.storedBest = "00:41:07";
    EXPECT_EQ(RaceUI::LinesFor({}, s).bestLapTime, "Best 00:41:07");
    // In place, a lap done and then a race without one: the lines follow, nothing of the last stays.
    s.prevLapTime = "00:39:00";
    RaceUI::LinesFor({}, s, l);
    EXPECT_EQ(l.previousLapTime, "Last 00:39:00");
    s.prevLapTime.clear();
    s.hasStoredBest = false;
    RaceUI::LinesFor({}, s, l);
    EXPECT_EQ(l.previousLapTime, "Last --:--:--");
    EXPECT_EQ(l.bestLapTime, "Best --:--:--");
}

TEST(RacePanels, EachRaceStateShowsExactlyItsPanel) {
    using P = RaceUI::Panels;
    const std::map<RaceState, P> table = {
        {RaceState::StartingGrid, P{.startingGrid = true}}, {RaceState::Racing, P{.race = true}},
        {RaceState::Paused, P{.pause = true}},              {RaceState::Complete, P{.complete = true}},
        {RaceState::KnockedOut, P{.fail = true}},           {RaceState::Replay, P{.replay = true}},
    };
    for (const auto& [state, panels] : table) EXPECT_EQ(RaceUI::PanelsFor(state), panels) << static_cast<int>(state);
}

TEST(RaceRows, MoreRacersThanRowsFillTheRowsThereAre) {
    struct Case { int racers, rows, filled; };
    for (const Case c : {Case{12, 8, 8}, Case{3, 8, 3}, Case{8, 8, 8}, Case{5, 0, 0}, Case{0, 4, 0}, Case{-1, 4, 0}})
        EXPECT_EQ(RaceUI::RowsToFill(c.racers, c.rows), c.filled) << c.racers << " racers, " << c.rows << " rows";
}

TEST(RaceResults, ARowReadsKnockedOutThenItsTimeOnceFinishedElseRunning) {
    EXPECT_EQ(RaceUI::ResultTime(true, true, "02:01:00"), "Knocked Out");
    EXPECT_EQ(RaceUI::ResultTime(true, false, ""), "Knocked Out");
    EXPECT_EQ(RaceUI::ResultTime(false, true, "02:01:00"), "02:01:00");
    EXPECT_EQ(RaceUI::ResultTime(false, false, "01:59:00"), "Running...");
}

TEST(RaceHud, NumbersAndGears) {
    EXPECT_EQ(RaceUI::FormatN0(1234567), "1,234,567");
    EXPECT_EQ(RaceUI::FormatN0(999), "999");
    EXPECT_EQ(RaceUI::FormatN0(-1500), "-1,500");
    EXPECT_EQ(RaceUI::DisplayGear(-10, 180), "R");
    EXPECT_EQ(RaceUI::DisplayGear(0.2f, 180), "N");
    EXPECT_EQ(RaceUI::DisplayGear(10, 180), "1");
    EXPECT_EQ(RaceUI::DisplayGear(179, 180), "6");
    EXPECT_EQ(RaceUI::DisplayGear(400, 180), "6");
}

TEST(ChaseCamera, TurnsTheShortWayRound) {
    // From 350 towards 10 the camera turns +20 (scaled by the damping), never -340.
    const float full = PlayerCamera::ChaseYawStep(350, 10, 1.0f, 1.0f);  // damping x dt = 1: all the way
    EXPECT_FLOAT_EQ(full, 370);
    const float part = PlayerCamera::ChaseYawStep(350, 10, 2.5f, 0.1f);  // a quarter of the way
    EXPECT_FLOAT_EQ(part, 355);
    EXPECT_FLOAT_EQ(PlayerCamera::ChaseYawStep(10, 350, 2.5f, 0.1f), 5);
    EXPECT_FLOAT_EQ(PlayerCamera::ChaseYawStep(0, 180, 1, 1), 180);     // half way round: forwards
    EXPECT_FLOAT_EQ(PlayerCamera::ChaseYawStep(90, 90 + 720, 1, 1), 90); // whole turns are no turn
}

TEST(ChaseCamera, DistanceGrowsWithSpeedAndLooksOverrideInOrder) {
    EXPECT_FLOAT_EQ(PlayerCamera::WantedDistance(5, 20, 0.05f, true), 6);
    EXPECT_FLOAT_EQ(PlayerCamera::WantedDistance(5, 20, 0.05f, false), 5);
    EXPECT_FLOAT_EQ(PlayerCamera::LookYaw(30, true, false, false, 0), -60);
    EXPECT_FLOAT_EQ(PlayerCamera::LookYaw(30, false, true, false, 0), 120);
    EXPECT_FLOAT_EQ(PlayerCamera::LookYaw(30, true, true, true, 0), 210);  // left and right held: look back
    EXPECT_FLOAT_EQ(PlayerCamera::LookYaw(30, false, false, false, 77), 77);
}

TEST(FirstPersonCamera, ClampAngleWrapsOnceThenClamps) {
    struct Case { float angle, min, max, out; };
    for (const Case c : {Case{75, -60, 60, 60}, Case{-75, -60, 60, -60}, Case{370, -60, 60, 10},
                         Case{-370, -60, 60, -10}, Case{725, -60, 60, 60}, Case{20, -20, 30, 20}})
        EXPECT_FLOAT_EQ(PlayerCamera::ClampAngle(c.angle, c.min, c.max), c.out) << c.angle;
}

TEST(CinematicCamera, ZoomsInNearThePlayer) {
    EXPECT_FLOAT_EQ(Brumo::CinematicCamera::TargetFieldOfView(30), 30);
    EXPECT_FLOAT_EQ(Brumo::CinematicCamera::TargetFieldOfView(10), 30);
    EXPECT_FLOAT_EQ(Brumo::CinematicCamera::TargetFieldOfView(60), 45);
    EXPECT_NEAR(Brumo::CinematicCamera::TargetFieldOfView(3000), 59.7f, 1e-3f);
}

TEST(Playlist, OrderPlaysRoundAndRandomNeverRepeats) {
    Random rnd(7);
    int trackIndex = 0;
    std::vector<int> order{0};
    for (int k = 0; k < 6; ++k) order.push_back(SoundManager::NextTrack(SoundManager::PlayMode::Order, 3, trackIndex, order.back(), rnd));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));

    // Two tracks alternate strictly.
    int last = 1;
    for (int k = 0; k < 20; ++k) {
        const int next = SoundManager::NextTrack(SoundManager::PlayMode::Random, 2, trackIndex, last, rnd);
        EXPECT_NE(next, last);
        last = next;
    }
    // Five tracks: never the same twice running, every track heard.
    std::set<int> heard;
    last = 0;
    for (int k = 0; k < 200; ++k) {
        const int next = SoundManager::NextTrack(SoundManager::PlayMode::Random, 5, trackIndex, last, rnd);
        ASSERT_NE(next, last);
        ASSERT_GE(next, 0);
        ASSERT_LT(next, 5);
        heard.insert(next);
        last = next;
    }
    EXPECT_EQ(heard.size(), 5u);
    // One track: that track again, in either mode.
    EXPECT_EQ(SoundManager::NextTrack(SoundManager::PlayMode::Random, 1, trackIndex, 0, rnd), 0);
    EXPECT_EQ(SoundManager::NextTrack(SoundManager::PlayMode::Order, 1, trackIndex, 0, rnd), 0);
}

TEST(RacerPointer, KeepsTheYawOfTheRacerAndThePreviousOneWhenUpsideDown) {
    const Quat previous = Quat::Euler(0, 40, 0);
    // An upright racer turned 30 degrees, and one rolled a little: the pointer takes the yaw alone.
    for (const Quat& q : {Quat::Euler(0, 30, 0), Quat::Euler(0, 30, 10)}) {
        const Quat p = Brumo::RacerPointer::YawOnly(q, previous);
        EXPECT_NEAR(p.x, 0, 1e-6f);
        EXPECT_NEAR(p.z, 0, 1e-6f);
        EXPECT_NEAR(p.y * p.y + p.w * p.w, 1, 1e-5f);  // normalised
        EXPECT_NEAR(p.EulerAngles().y, 30, 0.5f);
    }
    // On its roof, nose level: no yaw left in (y, w). The pointer keeps the one it had.
    const Quat roof = Quat::Euler(180, 0, 0);
    const Quat kept = Brumo::RacerPointer::YawOnly(roof, previous);
    EXPECT_FLOAT_EQ(kept.y, previous.y);
    EXPECT_FLOAT_EQ(kept.w, previous.w);
    const Quat nan = Brumo::RacerPointer::YawOnly(Quat{0, NAN, 0, NAN}, previous);
    EXPECT_FLOAT_EQ(nan.w, previous.w);
}

TEST(RacerName, ShowsOnlyTheRacerDirectlyAheadWhenNearAndInFront) {
    using M = Brumo::RacerName::DisplayMode;
    struct Case { M mode; bool racing; float distance; bool playerAhead; int playerRank, targetRank; bool shown; };
    const std::vector<Case> table = {
        {M::OnlyRankAhead, true, 20, false, 3, 2, true},
        {M::OnlyRankAhead, true, 20, false, 3, 1, false},   // not the one directly ahead
        {M::OnlyRankAhead, true, 31, false, 3, 2, false},   // too far
        {M::OnlyRankAhead, true, 20, true, 3, 2, false},    // behind the player
        {M::OnlyRankAhead, false, 20, false, 3, 2, false},  // not racing
        {M::AlwaysDisplay, true, 20, false, 3, 1, true},
        {M::AlwaysDisplay, true, 20, true, 3, 4, false},
    };
    for (const Case& c : table)
        EXPECT_EQ(Brumo::RacerName::Visible(c.mode, c.racing, c.distance, 30, c.playerAhead, c.playerRank, c.targetRank),
                  c.shown);
}

TEST(TextAlpha, BlinksOncePerSecondAtTheDefaultSpeed) {
    struct Case { float t, alpha; };
    for (const Case c : {Case{0, 0}, Case{0.25f, 0.5f}, Case{0.5f, 1}, Case{0.75f, 0.5f}, Case{1, 0}, Case{1.5f, 1}})
        EXPECT_NEAR(Brumo::TextAlpha::AlphaAt(c.t, 2), c.alpha, 1e-5f) << c.t;
}
