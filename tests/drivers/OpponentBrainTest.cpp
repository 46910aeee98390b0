// The AI opponent's decisions, fed with sensor readings as data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "race/OpponentBrain.h"
#include "race/RaceFigures.h"

using namespace Brumo::OpponentBrain;

namespace {

// Feeds the opponent's decision functions with plain structs and compares what they return,
// without a scene or an engine. ReadSensors turns ray hits into flags and a steer, and Navigate
// turns a situation into an aim point and vehicle controls. StepOvertake and StepStuck advance a
// state struct that the caller keeps between calls, so those tests step them at 60 frames per
// second and look at the state afterwards. The last tests check the difficulty presets and the
// counting of changed places.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Only the listed rays are set; the others keep the default, which has to mean "no hit" for the
// cases to hold. A ray listed twice keeps its last hit.
RayHits Rays(std::initializer_list<std::pair<Ray, RayHit>> hits) {
    RayHits r;
    for (auto& [k, h] : hits) r[k] = h;
    return r;
}
const RayHit kWall{true, false, false};
const RayHit kRacer{true, true, false};
const RayHit kRespawning{true, true, true};  // a racer on "IgnoreCollision"

// Negative avoidance steers left. A racer in a side ray gives half the sensitivity, 0.1 / 2 =
// 0.05, pointing away from that racer, and the 30 and 90 degree rays weigh the same.
struct SensorCase {
    const char* what;
    RayHits rays;
    bool front, left, right, racerAhead;
    float avoidance;  // with avoidanceSensitivity 0.1
};

TEST(OpponentSensors, RayHitsGiveObstaclesAvoidanceAndOvertakeReasons) {
    const SensorCase cases[] = {
        {"nothing", Rays({}), false, false, false, false, 0},
        {"wall ahead", Rays({{CentreForward, kWall}}), true, false, false, false, 0},
        {"wall in an outer forward ray", Rays({{LeftForward, kWall}}), true, false, false, false, 0},
        {"racer ahead", Rays({{CentreForward, kRacer}}), true, false, false, true, 0},
        {"respawning racer ahead is no overtake", Rays({{CentreForward, kRespawning}}), true, false, false, false, 0},
        {"racer right 30", Rays({{Right30, kRacer}}), false, false, true, false, -0.05f},
        {"racer left 90", Rays({{Left90, kRacer}}), false, true, false, false, 0.05f},
        {"barrier right: no steer", Rays({{Right90, kWall}}), false, false, true, false, 0},
        {"respawning racer alongside: no steer", Rays({{Right90, kRespawning}}), false, false, true, false, 0},
        // A later ray overrides: right 30 (left push) then left 90 (right push).
        {"racers both sides, the later ray wins", Rays({{Right30, kRacer}, {Left90, kRacer}}), false, true, true, false, 0.05f},
        {"left 30 then right 90", Rays({{Left30, kRacer}, {Right90, kRacer}}), false, true, true, false, -0.05f},
    };
    for (const SensorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A wall or a respawning racer still sets the flag for its side; only a racer that can be
        // hit gives avoidance or a reason to overtake.
        SensorReading r = ReadSensors(c.rays, 0.1f);
        EXPECT_EQ(r.somethingFront, c.front);
        EXPECT_EQ(r.somethingLeft, c.left);
        EXPECT_EQ(r.somethingRight, c.right);
        EXPECT_EQ(r.racerAhead, c.racerAhead);
        EXPECT_FLOAT_EQ(r.avoidanceSteer, c.avoidance);
    }
}

TEST(OpponentSensors, TwoRacersSideBySideSteerAwayFromEachOther) {
    // Each sees the other in its sideways ray: the one on the left (other to its right) steers left.
    SensorReading onLeft = ReadSensors(Rays({{Right90, kRacer}}), 0.1f);
    SensorReading onRight = ReadSensors(Rays({{Left90, kRacer}}), 0.1f);
    EXPECT_LT(onLeft.avoidanceSteer, 0);
    EXPECT_GT(onRight.avoidanceSteer, 0);
    // Sent twice: once into the steer and once more as it goes out.
    EXPECT_FLOAT_EQ(FeedInput(1, 1, 0, false, onLeft.avoidanceSteer).steering, -0.1f);
}

// A neutral baseline: the target lies 20 straight ahead and both noises sit where they change
// nothing. Cases alter only the fields they are about, so a different result can be traced to
// those fields.
Situation Straight(float top, float speed) {
    Situation s;
    s.topSpeed = top;
    s.currentSpeed = speed;
    s.targetLocal = {0, 0, 20};
    s.targetRightLocal = {1, 0, 0};
    s.wanderNoise = 0.5f;  // no sideways wander
    s.throttleNoise = 1;   // no fluctuation loss
    return s;
}

// The expected handbrake has no column because it is 0 in each case.
struct NavCase {
    const char* what;
    Situation s;
    float requiredSpeed;
    float throttle, brake, steering;
};

TEST(OpponentNavigate, CautionSpeedThrottleAndSteerFromTheSituation) {
    Tuning t;  // the defaults: caution 45°, 30 % of top speed in full caution, steer 0.01 per degree
    // Takes the situation by value, edits that copy and returns it.
    auto with = [](Situation s, auto f) { f(s); return s; };
    const NavCase cases[] = {
        {"on the route, below top speed", Straight(170, 100), 170, 1, 0, 0},
        {"22.5° off the route ahead: half caution", with(Straight(170, 100), [](Situation& s) { s.approachAngle = 22.5f; }),
         0.65f * 170, 1, 0, 0},
        {"45° and more: full caution", with(Straight(170, 100), [](Situation& s) { s.approachAngle = 80; }), 0.3f * 170, 0, 1, 0},
        {"spinning counts like heading error", with(Straight(170, 40), [](Situation& s) { s.spinRate = 1.5f; }), 0.3f * 170, 1, 0, 0},
        {"in a 50 km/h brake zone at 80: the throttle turns into brake", Straight(50, 80), 50, 0, 1, 0},
        {"aim 45° to the right: steer 0.45 right",
         with(Straight(170, 170), [](Situation& s) { s.targetLocal = {10, 0, 10}; }), 170, 0, 0, 0.45f},
        {"aim behind to the left: full lock left",
         with(Straight(170, 170), [](Situation& s) { s.targetLocal = {-5, 0, -10}; }), 170, 0, 0, -1},
        {"reversing: no throttle, full brake, mirrored steer",
         with(Straight(170, 0), [](Situation& s) { s.reverse = true; s.targetLocal = {10, 0, 10}; }), 170, 0, 1, -0.45f},
    };
    for (const NavCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Caution by numbers: 22.5° is half of 45°, so the speed factor lies halfway between 1 and
        // 0.3, and 0.65 * 170 = 110.5. At 80° the factor stays at 0.3, which allows 51, so a racer
        // doing 100 brakes, while the spinning one doing 40 is still below 51 and keeps its
        // throttle.
        Decision d = Navigate(t, c.s);
        EXPECT_NEAR(d.requiredSpeed, c.requiredSpeed, 0.01f);
        EXPECT_NEAR(d.controls.throttle, c.throttle, 1e-5f);
        EXPECT_NEAR(d.controls.brake, c.brake, 1e-5f);
        // A target at {10, 0, 10} is 45° to the right, and 45 * 0.01 = 0.45. The one at {-5, 0,
        // -10} is about 153° to the left, which would be -1.53 and is held at -1.
        EXPECT_NEAR(d.controls.steering, c.steering, 1e-4f);
        EXPECT_EQ(d.controls.handbrake, 0);
    }
}

TEST(OpponentNavigate, WanderAndOvertakeMoveTheAimSideways) {
    Tuning t;
    Situation s = Straight(170, 100);
    s.wanderNoise = 1;  // full wander to the target's right
    // The target's own x is 0 and its right vector is {1, 0, 0}, so aimLocal.x is the sideways
    // offset itself: noise 0 to 1 spans -3 to 3.
    EXPECT_NEAR(Navigate(t, s).aimLocal.x, 3, 1e-5f);
    s.wanderNoise = 0;
    EXPECT_NEAR(Navigate(t, s).aimLocal.x, -3, 1e-5f);
    s.overtaking = true;  // the overtake offset replaces the wander
    s.avoidOffset = -1.5f;
    // The noise is still 0 here, so a wander that was kept would give -3 and one that was added
    // -4.5.
    EXPECT_NEAR(Navigate(t, s).aimLocal.x, -1.5f, 1e-5f);
}

// Below the speed it wants the car accelerates by the gap times its acceleration sensitivity; above it, it
// brakes by the gap times its brake sensitivity (each difficulty sets the two apart).
TEST(OpponentNavigate, TheGapToTheWantedSpeedTimesItsOwnSensitivity) {
    Tuning t;
    t.accelerationSensitivity = 0.02f;
    t.brakeSensitivity = 0.05f;
    Decision below = Navigate(t, Straight(170, 150));
    EXPECT_NEAR(below.controls.throttle, 20 * 0.02f, 1e-5f);
    EXPECT_NEAR(below.controls.brake, 0, 1e-5f);
    Decision above = Navigate(t, Straight(50, 60));
    EXPECT_NEAR(above.controls.throttle, 0, 1e-5f);
    EXPECT_NEAR(above.controls.brake, 10 * 0.05f, 1e-5f);
}

TEST(OpponentNavigate, FluctuationTakesItsShareOfTheThrottle) {
    Tuning t;
    t.accelerationWander = 0.6f;
    Situation s = Straight(170, 100);
    s.throttleNoise = 0;
    // The loss is accelerationWander * (1 - noise): 0.6 at noise 0 leaves 0.4, and 0.3 at noise
    // 0.5 leaves 0.7.
    EXPECT_NEAR(Navigate(t, s).controls.throttle, 0.4f, 1e-5f);
    s.throttleNoise = 0.5f;
    EXPECT_NEAR(Navigate(t, s).controls.throttle, 0.7f, 1e-5f);
}

TEST(OpponentNavigate, NothingValidToSteerAtNeverWritesNaN) {
    Tuning t;
    // Infinity is a case of its own: it takes part in ordered comparisons, while NaN fails them
    // all, so a guard that stops one need not stop the other.
    const float bad[] = {kNaN, std::numeric_limits<float>::infinity()};
    for (float v : bad) {
        Situation s = Straight(170, 100);
        s.targetLocal = {v, 0, v};  // a degenerate route segment
        s.targetRightLocal = {v, v, v};
        s.approachAngle = v;
        s.spinRate = v;
        s.currentSpeed = v;
        s.topSpeed = v;
        s.wanderNoise = v;
        s.throttleNoise = v;
        s.avoidanceSteer = v;
        VehicleControls c = Navigate(t, s).controls;
        for (float x : {c.throttle, c.brake, c.steering, c.handbrake}) EXPECT_TRUE(std::isfinite(x));
        // With no usable aim the steer must be exactly 0, not merely finite.
        EXPECT_EQ(c.steering, 0);
    }
    // A usable target with nothing else valid still steers to it.
    Situation s = Straight(kNaN, kNaN);
    s.targetLocal = {10, 0, 10};
    // Steering depends on the direction to the target alone, so the invalid speeds leave the 45° *
    // 0.01 intact.
    EXPECT_NEAR(Navigate(t, s).controls.steering, 0.45f, 1e-4f);
}

TEST(OpponentOvertake, EndsOnTimeOutBehindOrFarAway) {
    struct Case {
        const char* what;
        Vec3 other;
        float seconds;  // run for this long at 60 frames per second
        bool stillOvertaking;
        float offset;
    } cases[] = {
        {"ahead right: aim left", {1, 0, 8}, 1, true, -1.5f},
        {"straight ahead: aim left", {0, 0, 8}, 1, true, -1.5f},
        {"ahead left: aim right", {-1, 0, 8}, 1, true, 1.5f},
        {"passed and 6 m behind: done", {-1, 0, -6}, 0.1f, false, 0},
        {"alongside right, 3 m behind: keeps going", {2, 0, -3}, 0.1f, true, -1.5f},
        {"21 m ahead: too far", {0, 0, 21}, 0.1f, false, 0},
        {"stuck behind for over 5 s: gives up", {0, 0, 8}, 5.1f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Overtake o;
        o.active = true;
        const float dt = 1.0f / 60;
        // The 5 is the time limit in seconds and the 1.5 the size of the sideways offset. The loop
        // stops at the step that clears `active`, so the checks below see the state just as that
        // step left it.
        for (float t = 0; t < c.seconds && o.active; t += dt) StepOvertake(o, dt, true, c.other, 5, 1.5f);
        EXPECT_EQ(o.active, c.stillOvertaking);
        if (c.stillOvertaking) EXPECT_FLOAT_EQ(o.avoidOffset, c.offset);
        else EXPECT_EQ(o.counter, 0);
    }
}

// Runs StepStuck for `seconds` at 60 frames per second with the same readings.
StuckResult RunStuck(StuckTimers& t, float seconds, bool checking, float speed, bool front, int* reverses = nullptr,
                int* respawns = nullptr) {
    StuckResult any;
    // Rounded rather than cut off, so a product that lands just under a whole number does not lose
    // a frame: 0.7 s is 42 frames.
    const int frames = static_cast<int>(std::lround(seconds * 60));
    for (int f = 0; f < frames; ++f) {
        // The last argument is the respawn limit, 10 s. Start of reverse and respawn are reported
        // only in the frame they happen, which is why they can be counted here.
        StuckResult r = StepStuck(t, 1.0f / 60, checking, speed, front, 10);
        if (r.startedReverse && reverses) ++*reverses;
        if (r.respawn && respawns) ++*respawns;
        // Keeps an event from any frame of the run; the result of the last frame alone would
        // usually miss it.
        any.startedReverse |= r.startedReverse;
        any.respawn |= r.respawn;
    }
    return any;
}

TEST(OpponentStuck, AWallAheadStartsThreeSecondsOfReversingOncePerEpisode) {
    StuckTimers t;
    EXPECT_FALSE(RunStuck(t, 2.9f, true, 0, true).startedReverse);
    int reverses = 0;
    // The timers carry over from the run before: 2.9 + 0.2 = 3.1 s, just past the 3 s at which
    // reversing starts.
    RunStuck(t, 0.2f, true, 0, true, &reverses);
    EXPECT_EQ(reverses, 1);
    EXPECT_TRUE(t.reverse);
    // Now at 5.6 s, about 2.6 s into a reverse of 3 s. Still being slow with a wall ahead must not
    // count as a new start.
    RunStuck(t, 2.5f, true, 0, true, &reverses);
    EXPECT_TRUE(t.reverse);  // still backing out
    EXPECT_EQ(reverses, 1);
    // Backing out gets the racer moving: the stuck timer resets, the reverse runs out after about 3 s.
    RunStuck(t, 0.7f, true, 8, true, &reverses);
    EXPECT_FALSE(t.reverse);
    EXPECT_EQ(t.stuckTimer, 0);
}

TEST(OpponentStuck, StillSlowAfterReversingReversesAgainThenRespawnsAfterTenSeconds) {
    StuckTimers t;
    int reverses = 0, respawns = 0;
    // Stops just short of the 10 s limit, so the next 0.2 s contain the respawn and little else.
    RunStuck(t, 9.9f, true, 0, true, &reverses, &respawns);
    EXPECT_EQ(reverses, 3);  // at 3 s, and again each time the last one ran out (about 6 s and 9 s)
    EXPECT_EQ(respawns, 0);
    RunStuck(t, 0.2f, true, 0, true, &reverses, &respawns);
    EXPECT_EQ(respawns, 1);
    EXPECT_LT(t.stuckTimer, 0.2f);  // counting again from the respawn
}

TEST(OpponentStuck, NothingAheadNoReverseButARespawn) {
    StuckTimers t;
    int respawns = 0;
    // A speed of 1 still counts as stuck. With nothing in front, reversing is skipped and only the
    // 10 s limit applies.
    EXPECT_FALSE(RunStuck(t, 10.1f, true, 1, false, nullptr, &respawns).startedReverse);
    EXPECT_EQ(respawns, 1);
}

TEST(OpponentStuck, NoChecksBeforeTheStartOrAfterTheFinish) {
    StuckTimers t;
    // Twice the respawn limit, yet with checking off the timer does not even start to run.
    EXPECT_FALSE(RunStuck(t, 20, false, 0, true).respawn);
    EXPECT_EQ(t.stuckTimer, 0);
    EXPECT_FALSE(t.reverse);
    // A speed that is not a number counts as stuck rather than as moving.
    EXPECT_TRUE(RunStuck(t, 10.1f, true, kNaN, false).respawn);
}

TEST(OpponentDifficulty, PresetsSetTheirValuesAndCustomChangesNothing) {
    int draws = 0;
    // Stands in for the draw within a range: the midpoint makes the preset values predictable, and
    // the counter shows whether anything was drawn.
    auto mid = [&](float lo, float hi) { ++draws; return (lo + hi) / 2; };
    // Starting from 9 makes an untouched value easy to tell from one that a preset has set.
    DifficultyValues v{9, 9, 9, 9, 9};
    EXPECT_FALSE(DifficultyPreset(0, v, mid));
    EXPECT_EQ(v.accelerationSensitivity, 9);
    EXPECT_EQ(draws, 0);
    ASSERT_TRUE(DifficultyPreset(1, v, mid));
    EXPECT_FLOAT_EQ(v.accelerationSensitivity, 0.5f);
    EXPECT_FLOAT_EQ(v.accelerationWander, 0.625f);
    EXPECT_FLOAT_EQ(v.nitroProbability, 0.125f);
    // Saved now because the next preset overwrites v.
    const float easy = v.brakezoneFactor;
    ASSERT_TRUE(DifficultyPreset(2, v, mid));
    EXPECT_FLOAT_EQ(v.brakeSensitivity, 0.8f);
    EXPECT_FLOAT_EQ(v.nitroProbability, 0.5f);
    const float medium = v.brakezoneFactor;
    ASSERT_TRUE(DifficultyPreset(3, v, mid));
    EXPECT_FLOAT_EQ(v.accelerationWander, 0);
    EXPECT_FLOAT_EQ(v.nitroProbability, 0.75f);
    // On average a harder preset dares more of a brake zone's speed.
    EXPECT_LT(easy, medium);
    EXPECT_LT(medium, v.brakezoneFactor);
}

TEST(RaceFigures, OvertakesArePairsThatChangedPlacesAmongRacersStillRacing) {
    struct Case {
        const char* what;
        std::vector<int> before, after;
        std::vector<bool> frozen;
        int total;
        std::vector<int> passed;
    } cases[] = {
        {"no change", {0, 1, 2}, {0, 1, 2}, {false, false, false}, 0, {0, 0, 0}},
        {"2 passes 1", {0, 1, 2}, {0, 2, 1}, {false, false, false}, 1, {0, 0, 1}},
        {"last to first", {0, 1, 2}, {2, 0, 1}, {false, false, false}, 2, {0, 0, 2}},
        {"a finished racer is not passed", {0, 1, 2}, {1, 0, 2}, {true, false, false}, 0, {0, 0, 0}},
        {"reversed field", {0, 1, 2, 3}, {3, 2, 1, 0}, {false, false, false, false}, 6, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> passed(c.frozen.size(), 0);
        // The before and after lists hold racer numbers in order of place, while `passed` is
        // indexed by racer. For {0, 1, 2} to {2, 0, 1}, racer 2 got ahead of both others, so the
        // total is 2 and passed[2] is 2. Reversing four racers swaps all 4 * 3 / 2 = 6 pairs.
        EXPECT_EQ(Brumo::RaceFigures::CountOvertakes(c.before, c.after, c.frozen, passed), c.total);
        EXPECT_EQ(passed, c.passed);
    }
}

TEST(RaceFigures, OvertakesOfLargeShuffledFieldsAreEveryPairThatSwapped) {
    // Fields of up to a hundred racers, the order shuffled a little or a lot between samples, some
    // racers finished or out, some new in the order: every pair that changed places counts once, for
    // the one that moved ahead, and the scratch can be reused from field to field.
    std::mt19937 rng(5);
    std::vector<int> scratch;
    for (int field = 0; field < 300; ++field) {
        const int n = static_cast<int>(rng() % 101);
        std::vector<int> before(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) before[static_cast<size_t>(k)] = k;
        std::shuffle(before.begin(), before.end(), rng);
        std::vector<int> after = before;
        const int swaps = field % 2 ? n * 4 : n / 5;
        for (int s = 0; s + 1 < n && s < swaps; ++s) {
            const size_t i = rng() % static_cast<size_t>(n - 1);
            std::swap(after[i], after[i + 1 + rng() % std::min<size_t>(3, static_cast<size_t>(n) - 1 - i)]);
        }
        std::vector<bool> frozen(static_cast<size_t>(n));
        for (size_t k = 0; k < frozen.size(); ++k) frozen[k] = rng() % 6 == 0;
        if (n > 2 && field % 3 == 0) before.pop_back();  // a racer that joined the order since

        std::vector<int> was(static_cast<size_t>(n), -1), expected(static_cast<size_t>(n), 0);
        for (size_t k = 0; k < before.size(); ++k) was[static_cast<size_t>(before[k])] = static_cast<int>(k);
        int total = 0;
        for (size_t i = 0; i < after.size(); ++i)
            for (size_t j = i + 1; j < after.size(); ++j) {
                const size_t a = static_cast<size_t>(after[i]), b = static_cast<size_t>(after[j]);
                if (frozen[a] || frozen[b] || was[a] < 0 || was[b] < 0 || was[b] > was[a]) continue;
                ++expected[a];
                ++total;
            }
        std::vector<int> passed(static_cast<size_t>(n), 1);  // counts add to what is there
        for (int& e : expected) ++e;
        ASSERT_EQ(Brumo::RaceFigures::CountOvertakes(before, after, frozen, passed, scratch), total) << "field " << field;
        ASSERT_EQ(passed, expected) << "field " << field;
    }
}

}  // namespace
