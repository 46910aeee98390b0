// Drift scoring: the rules as plain functions over phases of driving, the contacts that fail a drift,
// and the scorer in a race (its spawn, the medal it earns, the HUD's status line and the report).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "presentation/DriftHud.h"
#include "presentation/RaceUI.h"
#include "race/DriftPointController.h"
#include "race/RaceReport.h"
#include "tests/race/RaceFixture.h"

using namespace Brumo;

namespace {

// 1/64 s frames keep 500 points a second exact in floats, so the tables can name whole points.
constexpr float kDt = 1.0f / 64.0f;

struct Phase {
    float seconds;
    bool drifting = true;
    float mph = 40;
    bool wrongway = false;
    bool offRoad = false;
    bool finished = false;
};
Phase Straight(float seconds) { return {seconds, false}; }

struct Outcome {
    DriftScore score;
    int banked = 0, failed = 0;
    int64_t shown = 0;  // the sum of the "+ N" of every banked drift
};

Outcome Drive(const std::vector<Phase>& phases, const DriftTuning& t = {}) {
    Outcome o;
    o.score = DriftScore::Fresh(t);
    for (const Phase& p : phases) {
        const int frames = static_cast<int>(p.seconds / kDt + 0.5f);
        for (int k = 0; k < frames; ++k) {
            DriftFrame f{kDt, p.mph, p.drifting, p.wrongway, p.offRoad, p.finished};
            DriftEnded e{};
            if (!DriftScoring::Step(o.score, t, f, e)) continue;
            if (e.how == DriftEnded::How::Banked) {
                ++o.banked;
                o.shown += e.points;
            } else {
                ++o.failed;
            }
        }
    }
    return o;
}

struct ScoringCase {
    const char* name;
    std::vector<Phase> phases;
    int64_t total, best;
    float longest;
    int banked, failed;
    int multiplierAfter = 1;  // of the running drift when the phases end
};

}  // namespace

TEST(DriftScoring, PhasesOfDriving) {
    const std::vector<ScoringCase> cases = {
        {"a short drift banks after three seconds", {{2.5f}, Straight(3.1f)}, 1250, 1250, 2.5f, 1, 0},
        {"not yet banked before three seconds", {{2.5f}, Straight(2.9f)}, 0, 0, 0, 0, 0},
        {"six seconds doubles", {{6}, Straight(3.1f)}, 6000, 6000, 6, 1, 0},
        {"the multiplier rises only past five seconds", {{5}, Straight(3.1f)}, 2500, 2500, 5, 1, 0},
        // 333 frames: 2601.5625 raw points, of which the whole 2601 count twice.
        {"only whole points are multiplied", {{5.2f}, Straight(3.1f)}, 5202, 5202, 333 * kDt, 1, 0},
        {"the multiplier is still climbing", {{10.5f}}, 0, 0, 0, 0, 0, 3},
        {"the multiplier stops at ten", {{60}, Straight(3.1f)}, 300000, 300000, 60, 1, 0},
        {"a short break continues the same drift", {{2}, Straight(1), {2}, Straight(3.1f)}, 2000, 2000, 4, 1, 0},
        {"a slide starts the wait again", {{2}, Straight(2.5f), {2}, Straight(1)}, 0, 0, 0, 0, 0},
        {"two drifts bank apart", {{2}, Straight(3.1f), {1}, Straight(3.1f)}, 1500, 1000, 2, 2, 0},
        {"exactly the minimum speed scores nothing", {{3, true, 10}, Straight(3.1f)}, 0, 0, 0, 0, 0},
        {"just above the minimum speed scores", {{2, true, 10.01f}, Straight(3.1f)}, 1000, 1000, 2, 1, 0},
        {"the wrong way scores nothing", {{3, true, 40, true}, Straight(3.1f)}, 0, 0, 0, 0, 0},
        {"sliding off the road fails the drift", {{2}, {0.5f, true, 40, false, true}, Straight(3.1f)}, 0, 0, 0, 0, 1},
        {"sliding off the road scores nothing", {{2, true, 40, false, true}, Straight(3.1f)}, 0, 0, 0, 0, 0},
        {"driving straight over the grass still banks", {{2}, {3.1f, false, 40, false, true}}, 1000, 1000, 2, 1, 0},
        {"the line banks the running drift at once", {{2}, {kDt, true, 40, false, false, true}}, 1000, 1000, 2, 1, 0},
        {"nothing scores after the line", {{2}, {5, true, 40, false, false, true}, Straight(3.1f)}, 1000, 1000, 2, 1, 0},
        // Raw points 2750 x2 first, then 4000 x2: the second is the better drift, multiplied as it is stored.
        {"a better multiplied drift becomes the best", {{5.5f}, Straight(3.1f), {8}, Straight(3.1f)}, 13500, 8000, 8, 2, 0},
        {"a worse drift leaves the best", {{8}, Straight(3.1f), {5.5f}, Straight(3.1f)}, 13500, 8000, 8, 2, 0},
    };
    for (const ScoringCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = Drive(c.phases);
        EXPECT_EQ(o.score.totalDriftPoints, c.total);
        EXPECT_EQ(o.score.bestDrift, c.best);
        EXPECT_FLOAT_EQ(o.score.longestDrift, c.longest);
        EXPECT_EQ(o.banked, c.banked);
        EXPECT_EQ(o.failed, c.failed);
        EXPECT_EQ(o.score.driftMultiplier, c.multiplierAfter);
        // What each "+ N" showed is what the total gained.
        EXPECT_EQ(o.shown, o.score.totalDriftPoints);
    }
}

TEST(DriftScoring, TuningOfTheTemplate) {
    DriftTuning t;
    t.multiplyRate = 2;
    t.maxMultiply = 3;
    t.driftSuccessTime = 1;
    t.minDriftSpeed = 50;
    // Past 2 s x2, past 4 s x3, and no further.
    Outcome o = Drive({{7, true, 55}, Straight(1.1f)}, t);
    EXPECT_EQ(o.score.totalDriftPoints, 3 * 3500);
    o = Drive({{7, true, 45}, Straight(1.1f)}, t);
    EXPECT_EQ(o.score.totalDriftPoints, 0);
}

TEST(DriftScoring, ContactsFailOnlyARunningDriftAndOnlyOncePerSecond) {
    const DriftTuning t;
    struct Case {
        const char* name;
        float drift;      // seconds drifted before the contact
        float straight;   // then seconds without scoring
        float speed;      // of the contact
        bool fails;
    } cases[] = {
        {"a hard hit while drifting", 2, 0, 5, true},
        {"a touch while drifting", 2, 0, 4.9f, false},
        {"a hard hit while the drift waits to bank", 2, 2.5f, 12, true},
        {"a hard hit with no drift", 0, 0, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = Drive({{c.drift}, Straight(c.straight)});
        EXPECT_EQ(DriftScoring::Contact(o.score, t, 10, c.speed), c.fails);
        DriftEnded e{};
        DriftScore after = o.score;
        for (int k = 0; k < 4 * 64; ++k) DriftScoring::Step(after, t, {kDt, 0, false}, e);
        EXPECT_EQ(after.totalDriftPoints, c.fails || c.drift == 0 ? 0 : static_cast<int64_t>(500 * c.drift));
    }

    // Any contact, even a touch, holds off the next for a second; after it a hit counts again.
    Outcome o = Drive({{2}});
    EXPECT_FALSE(DriftScoring::Contact(o.score, t, 10, 1));
    EXPECT_FALSE(DriftScoring::Contact(o.score, t, 10.9f, 30));
    EXPECT_GT(o.score.currentDriftPoints, 0);
    EXPECT_TRUE(DriftScoring::Contact(o.score, t, 11.0f, 30));
    EXPECT_EQ(o.score.currentDriftPoints, 0);
    EXPECT_EQ(o.score.driftMultiplier, 1);
    EXPECT_FLOAT_EQ(o.score.lastMultiply, t.multiplyRate);
}

TEST(DriftScoring, MedalPointsCountTheDriftRunningAtTheLine) {
    Outcome o = Drive({{6}});
    EXPECT_EQ(DriftScoring::MedalPoints(o.score, false), 0);
    EXPECT_EQ(DriftScoring::MedalPoints(o.score, true), 6000);
    DriftEnded e{};
    ASSERT_TRUE(DriftScoring::Step(o.score, {}, {kDt, 40, true, false, false, true}, e));
    EXPECT_EQ(e.points, 6000);
    EXPECT_EQ(DriftScoring::MedalPoints(o.score, true), 6000);
}

// ---------------------------------------------------------------- in a race

namespace racetest {

class DriftRace : public RaceTest {
protected:
    // A drift race of `laps` on the small track, the player moved by TestMover at 30 m/s.
    void Drift(const nlohmann::json& manager = nlohmann::json::object()) {
        nlohmann::json m = {{"_raceType", "Drift"}, {"totalLaps", 1}, {"goldDriftPoints", 6000},
                            {"silverDriftPoints", 3000}, {"bronzeDriftPoints", 1000}};
        m.update(manager);
        Field(30, {}, m);
        LoadTrack();
    }
    DriftPointController* Scorer() {
        Statistics* p = Player();
        return p ? p->GetComponent<DriftPointController>() : nullptr;
    }
    // Drifts for `seconds` of frames while the race runs.
    void Slide(float seconds) {
        DriftPointController* d = Scorer();
        const int frames = static_cast<int>(seconds * 60 + 0.5f);
        for (int k = 0; k < frames; ++k) {
            DriftFrame f = d->ReadFrame(1.0f / 60.0f);
            f.drifting = true;
            f.speedMph = 40;
            d->Score(f);
        }
    }
    void WaitForStart() {
        for (int k = 0; k < 60 * 10 && !rm().raceStarted(); ++k) Frames(1);
        ASSERT_TRUE(rm().raceStarted());
    }
};

TEST_F(DriftRace, TheRaceFitsOneScorerToThePlayer) {
    Drift();
    DriftPointController* d = Scorer();
    ASSERT_NE(d, nullptr);
    std::vector<DriftPointController*> all;
    Player()->gameObject()->GetComponents(all);
    EXPECT_EQ(all.size(), 1u);
    EXPECT_TRUE(d->enabled());
}

TEST_F(DriftRace, TheFrameReadsTheRacersWayAndFinish) {
    Drift();
    DriftPointController* d = Scorer();
    ASSERT_NE(d, nullptr);
    Frames(1);
    Statistics* p = Player();
    DriftFrame f = d->ReadFrame(0.5f);
    EXPECT_FALSE(f.wrongway);
    EXPECT_FALSE(f.finished);
    EXPECT_FALSE(f.offRoad);  // no car, no penalty surface
    p->goingWrongway = true;
    p->finishedRace = true;
    f = d->ReadFrame(0.5f);
    EXPECT_TRUE(f.wrongway);
    EXPECT_TRUE(f.finished);
}

TEST_F(DriftRace, OtherRacesFitNone) {
    Field(30, {30}, {{"_raceType", "Circuit"}, {"totalLaps", 1}});
    LoadTrack();
    ASSERT_NE(Player(), nullptr);
    EXPECT_EQ(Player()->GetComponent<DriftPointController>(), nullptr);
}

TEST_F(DriftRace, ATemplateKeepsItsOwnScorerAndThresholds) {
    nlohmann::json t = {{"name", "Player"},
                        {"components",
                         {{{"type", "Statistics"}, {"racerDetails", {{"racerName", "Player"}, {"vehicleName", "Player"}}}},
                          {{"type", "ProgressTracker"}},
                          {{"type", "TestMover"}, {"speed", 30}},
                          {{"type", "DriftPointController"}, {"multiplyRate", 1}}}}};
    nlohmann::json m = {{"_raceType", "Drift"}, {"totalLaps", 1}};
    Field(30, {}, m);
    Write("templates/PlayerVehicles/Player.json", t.dump(1));
    LoadTrack();
    Frames(1);
    std::vector<DriftPointController*> all;
    Player()->gameObject()->GetComponents(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FLOAT_EQ(all[0]->tuning.multiplyRate, 1);
    EXPECT_FLOAT_EQ(all[0]->score().lastMultiply, 1);
}

TEST_F(DriftRace, NothingIsBankedOutsideTheRace) {
    Drift();
    DriftPointController* d = Scorer();
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(rm().raceStarted());
    // A drift left running before "GO!" waits: no frame of the countdown counts towards banking it.
    Slide(1);
    Frames(4 * 60);
    ASSERT_FALSE(rm().raceStarted());
    EXPECT_EQ(d->score().totalDriftPoints, 0);
    EXPECT_FLOAT_EQ(d->score().driftSuccessCounter, 0);
}

TEST_F(DriftRace, TheMedalIsTheTierOfThePoints) {
    struct Case {
        float slide;  // seconds of one drift
        bool atLine;  // still running as the line is crossed, else banked on the way
        int position;
        bool passed;
    } cases[] = {{6.02f, false, 1, true}, {6.02f, true, 1, true}, {5.9f, true, 2, true}, {2.1f, false, 3, true},
                 {1.9f, true, 4, false}, {0, false, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slide << (c.atLine ? " at the line" : " on the way"));
        Drift();
        WaitForStart();
        DriftPointController* d = Scorer();
        ASSERT_NE(d, nullptr);
        Slide(c.slide);
        Statistics* p = Player();
        if (c.atLine) p->FinishRace();
        RunRace(120);
        ASSERT_TRUE(p->finishedRace);
        EXPECT_EQ(p->rank, c.position);
        EXPECT_EQ(rm().missionPassed(), c.passed);
        // Banked by the end: the total is the points the medal was read from.
        EXPECT_EQ(d->score().currentDriftPoints, 0);
        EXPECT_EQ(RankManager::DriftTier(static_cast<float>(d->score().totalDriftPoints), 6000, 3000, 1000), c.position);
        nlohmann::json rep;
        RaceReport::Write(rm(), rep);
        EXPECT_EQ(rep["racers"][0]["drift_points"], d->score().totalDriftPoints);
        EXPECT_EQ(rep["racers"][0]["position"], c.position);
        TearDown();
        SetUp();
    }
}

TEST_F(DriftRace, TheStatusLineSaysWhatWasAddedAndWhatFailed) {
    Drift();
    WaitForStart();
    DriftPointController* d = Scorer();
    std::vector<DriftHud::Status> shown;
    Subscription sub = d->status.Subscribe(nullptr, [&](const DriftEnded& e) { shown.push_back(DriftHud::StatusFor(e)); });
    Slide(2.5f);
    Frames(3 * 60 + 10);  // not drifting: banked after three seconds
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "+ " + RaceUI::FormatN0(static_cast<double>(d->score().totalDriftPoints)));
    EXPECT_EQ(shown[0].color, Color(0, 1, 0, 1));
    Slide(1);
    d->Contact(8);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Drift Failed!");
    EXPECT_EQ(shown[1].color, Color(1, 0, 0, 1));
}

}  // namespace racetest
