// The controllers' pure rules: displayed speed, gear tables and shifting, the nitro tank, slip flags and
// the anti-roll bar's travel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <limits>

#include "vehicles/VehicleRules.h"

namespace R = Brumo::VehicleRules;

namespace {

TEST(DisplayedSpeed, RoundsHalvesToEvenAndNeverShowsMinusZero) {
    struct Case {
        float metresPerSecond, factor, shown;
    } cases[] = {
        {2.5f, R::kMphFactor, 6},  // 5.59
        {4.5f, 1, 4},  {5.5f, 1, 6}, {0.5f, 1, 0}, {1.5f, 1, 2}, {2.5f, 1, 2},
        {27.7778f, R::kKphFactor, 100},
        {-0.3f, 1, 0},  // a tiny backwards roll reads 0, not -0
        {-3.5f, 1, 4},  // a speed is a length: rolling backwards shows it too
        {0, 1, 0},
        {std::numeric_limits<float>::quiet_NaN(), 1, 0},
        {std::numeric_limits<float>::infinity(), 1, 0},
    };
    for (const Case& c : cases) {
        float shown = R::DisplayedSpeed(c.metresPerSecond, c.factor);
        EXPECT_EQ(shown, c.shown) << c.metresPerSecond << " m/s x " << c.factor;
        EXPECT_FALSE(std::signbit(shown)) << c.metresPerSecond << " m/s shows -0";
    }
}

TEST(Gears, TableHasTheUpshiftSpeedsAndATopEntryPastTheTopSpeed) {
    EXPECT_EQ(R::GearSpeeds(150, 6), (std::vector<float>{0, 25, 50, 75, 100, 210}));
    EXPECT_EQ(R::GearSpeeds(150, 2), (std::vector<float>{0, 210}));
    EXPECT_EQ(R::GearSpeeds(150, 1), (std::vector<float>{210}));
    EXPECT_EQ(R::GearSpeeds(150, 0), (std::vector<float>{210}));  // no gears counts as one
}

TEST(Gears, ShiftUpAndDownWithoutEverReadingPastTheTable) {
    struct Case {
        int gears, gear;
        float speed;
        bool forwards;
        int expected;
        const char* what;
    } cases[] = {
        {6, 1, 25, true, 2, "reaching gear 2's speed shifts up"},
        {6, 2, 24, true, 1, "below it shifts back down"},
        {6, 1, 25, false, 1, "no upshift while the wheel does not turn forwards"},
        {6, 3, 60, true, 3, "between the entries the gear stays"},
        {6, 5, 500, true, 6, "a spike in the second-highest gear reaches the top gear"},
        {6, 6, 500, true, 6, "the top gear has no entry to shift past"},
        {6, 6, 10, true, 5, "one gear down per frame"},
        {2, 1, 300, true, 2, "two gears: up past the top entry"},
        {2, 2, 1000, true, 2, "two gears: the top gear stays"},
        {1, 1, 0, true, 1, "one gear at rest"},
        {1, 1, 1000, true, 1, "one gear at any speed"},
        {6, 0, 30, true, 2, "a gear below the table is taken as the first"},
        {6, 99, 300, true, 6, "a gear above the table is taken as the last"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::ShiftGear(c.gear, c.speed, c.forwards, R::GearSpeeds(150, c.gears)), c.expected) << c.what;
    EXPECT_EQ(R::ShiftGear(3, 100, true, {}), 1);  // an empty table cannot be read at all
}

TEST(Gears, EnginePitchFollowsTheGearsUpshiftSpeed) {
    auto table = R::GearSpeeds(150, 6);
    EXPECT_FLOAT_EQ(R::EnginePitchTarget(25, 1, table), 2.0f);
    EXPECT_FLOAT_EQ(R::EnginePitchTarget(105, 6, table), 1.5f);   // the top gear reads its own entry
    EXPECT_FLOAT_EQ(R::EnginePitchTarget(100, 9, table), 100.0f / 210.0f + 1.0f);  // clamped to the table
    EXPECT_FLOAT_EQ(R::EnginePitchTarget(10, 0, table), 1.0f);    // a zero entry gives the idle pitch
}

// Runs the tank for `seconds` at `fps` with nitro held and the pedal down; returns the seconds it burnt.
float BurnTime(float fps, float seconds) {
    float capacity = 1, burnt = 0, dt = 1.0f / fps;
    for (float t = 0; t < seconds; t += dt) {
        bool burning = capacity > 0;
        capacity = R::NitroTank(capacity, burning, true, 0.25f, 0.1f, dt);
        if (burning) burnt += dt;
    }
    return burnt;
}

TEST(Nitro, ATankLastsTheSameTimeWhateverTheFrameRate) {
    for (float fps : {20.0f, 30.0f, 50.0f, 60.0f, 144.0f, 240.0f})
        EXPECT_NEAR(BurnTime(fps, 10), 4.0f, 1.0f / fps + 1e-3f) << fps << " frames a second";
}

TEST(Nitro, RefillsOnlyWhileNotRequested) {
    float c = 0;
    for (int i = 0; i < 500; ++i) c = R::NitroTank(c, false, false, 0.25f, 0.1f, 0.02f);
    EXPECT_NEAR(c, 1.0f, 1e-4f);  // empty to full in 10 s
    EXPECT_EQ(R::NitroTank(0, false, true, 0.25f, 0.1f, 1.0f), 0.0f);  // held with an empty tank: no refill
    EXPECT_EQ(R::NitroTank(0.5f, false, false, 0.25f, 0.0f, 1.0f), 0.5f);  // no regeneration rate
    EXPECT_EQ(R::NitroTank(0.1f, true, true, 0.25f, 0.1f, 1.0f), 0.0f);  // never below empty
}

TEST(Slip, EmitsAtTheLimitsInEitherDirection) {
    EXPECT_FALSE(R::Slipping(0.39f, 0.34f, 0.4f, 0.35f));
    EXPECT_TRUE(R::Slipping(0.4f, 0, 0.4f, 0.35f));
    EXPECT_TRUE(R::Slipping(-0.5f, 0, 0.4f, 0.35f));  // a locked, braking wheel
    EXPECT_TRUE(R::Slipping(0, -0.35f, 0.4f, 0.35f));
}

TEST(AntiRoll, TravelFromTheContactAndForceFromTheDifference) {
    // Mount at y 0.5, radius 0.35, 0.3 of travel: contact at 0.5 - 0.35 - x for an extension x.
    EXPECT_NEAR(R::AntiRollTravel(true, 0.5f - 0.35f - 0.0f, 0.5f, 0.35f, 0.3f), 0.0f, 1e-5f);   // compressed
    EXPECT_NEAR(R::AntiRollTravel(true, 0.5f - 0.35f - 0.15f, 0.5f, 0.35f, 0.3f), 0.5f, 1e-5f);
    EXPECT_NEAR(R::AntiRollTravel(true, 0.5f - 0.35f - 0.3f, 0.5f, 0.35f, 0.3f), 1.0f, 1e-5f);   // extended
    EXPECT_EQ(R::AntiRollTravel(false, 123.0f, 0.5f, 0.35f, 0.3f), 1.0f);  // in the air: full travel
    EXPECT_EQ(R::AntiRollForce(1.0f, 0.5f, 8000), 4000);
    EXPECT_EQ(R::AntiRollForce(0.25f, 0.75f, 8000), -4000);
    EXPECT_EQ(R::AntiRollForce(0.5f, 0.5f, 8000), 0);
}

TEST(Steering, LockShrinksToHalfAtTheGivenSpeed) {
    EXPECT_FLOAT_EQ(R::SteerLock(30, 0, 300), 30);
    EXPECT_FLOAT_EQ(R::SteerLock(30, 150, 300), 22.5f);
    EXPECT_FLOAT_EQ(R::SteerLock(30, 300, 300), 15);
    EXPECT_FLOAT_EQ(R::SteerLock(30, 900, 300), 15);
}

}  // namespace

namespace {

TEST(VehicleTemplates, MatchTheirGenerator) {
    if (std::system("python3 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    std::string cmd = std::string("python3 ") + RAMPLINE_SOURCE_DIR + "/tools/gen_vehicles.py --check";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "run tools/gen_vehicles.py and commit the vehicle templates";
}

}  // namespace
