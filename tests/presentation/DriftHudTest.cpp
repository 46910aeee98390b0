// The drift race's HUD and results texts from a drift score.
#include <gtest/gtest.h>

#include "presentation/DriftHud.h"
#include "race/DriftPointController.h"

using namespace Brumo;

// The running points are shown before the multiplier is applied: 3000 points at multiplier 2 read
// "+ 3,000 Pts" beside "x 2", not 6,000.
TEST(DriftHud, LinesOfTheRunningDrift) {
    struct Case {
        int64_t total;
        // The fraction is cut off, not rounded: 999.9 must read 999, where rounding would give
        // 1,000.
        float current;
        int multiplier;
        const char *totalLine, *currentLine, *multiplierLine;
    } cases[] = {
        {0, 0, 1, "0 Pts", "", ""},
        {1234567, 999.9f, 1, "1,234,567 Pts", "+ 999 Pts", ""},  // the whole points banking would count
        {12500, 0.5f, 1, "12,500 Pts", "", ""},
        {0, 3000, 2, "0 Pts", "+ 3,000 Pts", "x 2"},
        {0, 25000, 10, "0 Pts", "+ 25,000 Pts", "x 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totalLine);
        // A fresh score for each row keeps one case's values from leaking into the next.
        DriftScore s;
        s.totalDriftPoints = c.total;
        s.currentDriftPoints = c.current;
        s.driftMultiplier = c.multiplier;
        const DriftHud::Lines l = DriftHud::LinesFor(s);
        EXPECT_EQ(l.total, c.totalLine);
        EXPECT_EQ(l.current, c.currentLine);
        EXPECT_EQ(l.multiplier, c.multiplierLine);
    }
}

TEST(DriftHud, StatusOfAnEndedDrift) {
    const DriftHud::Status banked = DriftHud::StatusFor({DriftEnded::How::Banked, 6000});
    EXPECT_EQ(banked.text, "+ 6,000");
    EXPECT_EQ(banked.color, Color(0, 1, 0, 1));
    // A failed drift gets a fixed message in red instead of a signed number in green.
    const DriftHud::Status failed = DriftHud::StatusFor({DriftEnded::How::Failed, 0});
    EXPECT_EQ(failed.text, "Drift Failed!");
    EXPECT_EQ(failed.color, Color(1, 0, 0, 1));
}

TEST(DriftHud, ResultsShowOnlyAnEarnedMedal) {
    DriftScore s;
    s.totalDriftPoints = 13500;
    s.bestDrift = 8000;
    // Picked to tell rounding from cutting: two decimals of 8.016 give 8.02, while truncation
    // would give 8.01.
    s.longestDrift = 8.016f;
    // The time is passed in as finished text and only gets its prefix here; the last argument is
    // the finishing rank.
    const DriftHud::Results r = DriftHud::ResultsFor(s, "01:00:00", 1);
    EXPECT_EQ(r.totalPoints, "Total Points : 13,500");
    EXPECT_EQ(r.raceTime, "Time : 01:00:00");
    EXPECT_EQ(r.bestDrift, "Best Drift : 8,000 pts");
    EXPECT_EQ(r.longestDrift, "Longest Drift : 8.02 s");
    const struct {
        int rank;
        DriftHud::Medal medal;
    } medals[] = {{1, DriftHud::Medal::Gold}, {2, DriftHud::Medal::Silver}, {3, DriftHud::Medal::Bronze},
                  {4, DriftHud::Medal::None}, {0, DriftHud::Medal::None}};
    // Ranks outside 1 to 3 earn no medal, checked on both sides with 4 and 0.
    for (const auto& m : medals) EXPECT_EQ(DriftHud::ResultsFor(s, "", m.rank).medal, m.medal) << m.rank;
}
