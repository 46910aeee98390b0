// Progress along the route: the progress point's catch-up rule and the race completion it gives.
#include <gtest/gtest.h>

#include <cmath>

#include "race/ProgressTracker.h"
#include "race/WaypointCircuit.h"

using Brumo::ProgressTracker;
using Brumo::WaypointCircuit;

namespace {
// A circle of radius 100 through 32 waypoints.
void Circle(WaypointCircuit& c) {
    std::vector<Vec3> pts;
    for (int k = 0; k < 32; ++k) {
        float a = 2 * kPi * static_cast<float>(k) / 32;
        pts.push_back({100 * std::cos(a), 0, 100 * std::sin(a)});
    }
    c.CachePositionsAndDistances(pts);
}
}  // namespace

TEST(ProgressTracker, FollowsARacerRoundTheLoopToAThirdOfAThreeLapRace) {
    WaypointCircuit c;
    Circle(c);
    ProgressTracker t;
    t.circuit = &c;
    const float L = c.distances.back();
    // One lap at 30 m/s, one frame every 1/60 s.
    float along = 0;
    t.lastPosition = c.GetRoutePosition(0);
    while (along < L) {
        along += 0.5f;
        t.Track(c.GetRoutePosition(along), 1.0f / 60.0f, 3, false, false);
    }
    EXPECT_NEAR(t.progressDistance, L, 1.0f);
    EXPECT_NEAR(t.raceCompletion, 33.33f, 0.1f);
    EXPECT_NEAR(t.speed, 30.0f, 1.0f);
    // Completion keeps two decimals.
    EXPECT_FLOAT_EQ(t.raceCompletion * 100, std::round(t.raceCompletion * 100));

    // Finished: 100; knocked out: frozen where it was.
    t.Track(c.GetRoutePosition(along), 1.0f / 60.0f, 3, true, false);
    EXPECT_EQ(t.raceCompletion, 100.0f);
    ProgressTracker out;
    out.circuit = &c;
    out.raceCompletion = 12.5f;
    out.Track(c.GetRoutePosition(40), 1.0f / 60.0f, 3, false, true);
    EXPECT_EQ(out.raceCompletion, 12.5f);
}

TEST(ProgressTracker, AStandingRacerFarBehindPullsTheProgressPointBackToFiveUnits) {
    WaypointCircuit c;
    Circle(c);
    ProgressTracker t;
    t.circuit = &c;
    t.progressDistance = 60;
    const Vec3 racer = c.GetRoutePosition(0);
    t.lastPosition = racer;
    float previousGap = 1e9f;
    for (int f = 0; f < 200; ++f) {
        t.Track(racer, 1.0f / 60.0f, 3, false, false);
        float gap = t.progressDistance;  // the racer stands at distance 0
        EXPECT_LE(gap, previousGap);
        previousGap = gap;
    }
    EXPECT_GT(t.progressDistance, 0.0f);
    EXPECT_LE(t.progressDistance, 5.5f);  // no further back once it is within 5 units ahead
}

TEST(ProgressTracker, NoRouteMeansNoProgress) {
    WaypointCircuit none;
    none.CachePositionsAndDistances({{0, 0, 0}});
    ProgressTracker t;
    t.circuit = &none;
    t.Track({10, 0, 0}, 1.0f / 60.0f, 3, false, false);
    EXPECT_EQ(t.progressDistance, 0);
    EXPECT_EQ(t.raceCompletion, 0);
    ProgressTracker orphan;  // no circuit at all
    orphan.Track({10, 0, 0}, 1.0f / 60.0f, 3, false, false);
    EXPECT_EQ(orphan.progressDistance, 0);
}
