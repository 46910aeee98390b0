// Route queries of the waypoint circuit: distances along the chords, wrapping, a zero-length chord, the
// direction along the spline, and routes too small to query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "race/WaypointCircuit.h"

using Brumo::WaypointCircuit;

namespace {
// A 100 x 60 rectangle: chords of 100, 60, 100, 60, so the loop is 320 long.
WaypointCircuit& Rectangle(WaypointCircuit& c) {
    c.CachePositionsAndDistances({{0, 0, 0}, {100, 0, 0}, {100, 0, 60}, {0, 0, 60}});
    return c;
}
void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}
}  // namespace

TEST(WaypointCircuit, DistanceTableFollowsTheChordsAndClosesTheLoop) {
    WaypointCircuit c;
    Rectangle(c);
    ASSERT_EQ(c.distances.size(), 5u);
    EXPECT_FLOAT_EQ(c.distances[0], 0);
    EXPECT_FLOAT_EQ(c.distances[1], 100);
    EXPECT_FLOAT_EQ(c.distances[2], 160);
    EXPECT_FLOAT_EQ(c.distances[3], 260);
    EXPECT_FLOAT_EQ(c.distances[4], 320);
    EXPECT_EQ(c.points[4], c.points[0]);
    EXPECT_EQ(c.Length(), 0);  // set by the first query
    c.GetRoutePosition(1);
    EXPECT_FLOAT_EQ(c.Length(), 320);
}

TEST(WaypointCircuit, QueriesWrapAroundTheLoop) {
    WaypointCircuit c;
    Rectangle(c);
    struct Case {
        float dist;
        Vec3 expected;
        const char* what;
    } cases[] = {
        {0, {0, 0, 0}, "at 0: waypoint 0"},
        {320, {0, 0, 0}, "at Length: waypoint 0 again"},
        {960, {0, 0, 0}, "at a whole multiple of Length"},
        {100, {100, 0, 0}, "at a waypoint's distance: that waypoint"},
        {420, {100, 0, 0}, "beyond Length: wraps"},
        {-60, {0, 0, 60}, "negative: from the end of the loop"},
        {-380, {0, 0, 60}, "more than a loop negative"},
    };
    for (const Case& k : cases) ExpectNear(c.GetRoutePosition(k.dist), k.expected, k.what);
    // Between waypoints the spline passes near the chord (it bulges a little outwards on a rectangle).
    Vec3 mid = c.GetRoutePosition(50);
    EXPECT_NEAR(mid.x, 50, 1.0f);
    EXPECT_LT(std::fabs(mid.z), 10.0f);
}

TEST(WaypointCircuit, DirectionPointsAlongTheRouteTowardsTheNextWaypoint) {
    WaypointCircuit c;
    Rectangle(c);
    struct Case {
        float dist;
        Vec3 towards;
    } cases[] = {{0, {1, 0, 0}}, {100, {0, 0, 1}}, {160, {-1, 0, 0}}, {260, {0, 0, -1}}};
    for (const Case& k : cases) {
        auto p = c.GetRoutePoint(k.dist);
        EXPECT_NEAR(p.direction.Magnitude(), 1.0f, 1e-4f) << k.dist;
        EXPECT_GT(Vec3::Dot(p.direction, k.towards), 0.4f) << k.dist;
    }
}

TEST(WaypointCircuit, ZeroLengthChordGivesSegmentParameterZeroAndNoNaN) {
    WaypointCircuit c;
    c.CachePositionsAndDistances({{0, 0, 0}, {50, 0, 0}, {50, 0, 0}, {50, 0, 50}, {0, 0, 50}});
    ASSERT_FLOAT_EQ(c.distances[1], c.distances[2]);
    for (float d = 0; d <= 200; d += 0.05f) {
        auto p = c.GetRoutePoint(d);
        ASSERT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.z)) << d;
        ASSERT_TRUE(std::isfinite(p.direction.x) && std::isfinite(p.direction.z)) << d;
    }
    ExpectNear(c.GetRoutePosition(50), {50, 0, 0}, "at the doubled waypoint");
    ExpectNear(c.GetRoutePosition(100), {50, 0, 50}, "the next waypoint after it");
}

TEST(WaypointCircuit, RoutesWithoutLengthAnswerWithoutCrashing) {
    WaypointCircuit none;
    none.CachePositionsAndDistances({});
    EXPECT_FALSE(none.HasRoute());
    EXPECT_EQ(none.GetRoutePosition(10), Vec3{});

    WaypointCircuit one;
    one.CachePositionsAndDistances({{5, 0, 5}});
    EXPECT_FALSE(one.HasRoute());
    EXPECT_EQ(one.GetRoutePosition(10), (Vec3{5, 0, 5}));

    WaypointCircuit stacked;  // every waypoint on one spot: a loop of length 0
    stacked.CachePositionsAndDistances({{1, 0, 1}, {1, 0, 1}, {1, 0, 1}});
    auto p = stacked.GetRoutePoint(3);
    EXPECT_EQ(p.position, (Vec3{1, 0, 1}));
    EXPECT_EQ(p.direction, Vec3{});
}

TEST(WaypointCircuit, CatmullRomPassesThroughItsInnerControlPoints) {
    Vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{2, 1, 0}, p3{3, 1, 0};
    ExpectNear(WaypointCircuit::CatmullRom(p0, p1, p2, p3, 0), p1, "i = 0");
    ExpectNear(WaypointCircuit::CatmullRom(p0, p1, p2, p3, 1), p2, "i = 1");
}

// The bend table stands in for the two spline directions the drivers used to evaluate: it must agree with
// them along the whole loop (wrapping included), follow a route cached again, and stay finite on routes
// without length.
TEST(WaypointCircuit, BendTableAgreesWithTheSplineDirections) {
    WaypointCircuit c;
    std::vector<Vec3> ring;
    for (int k = 0; k < 24; ++k) {
        float a = static_cast<float>(k) * 2.0f * 3.14159265f / 24.0f;
        // A wobbly ring, so that the bend changes along the loop.
        float r = 150.0f + 30.0f * std::sin(3.0f * a);
        ring.push_back({r * std::cos(a), 0, r * std::sin(a)});
    }
    c.CachePositionsAndDistances(ring);
    const float length = c.distances.back();
    float worst = 0;
    for (float d = -length; d < 2 * length; d += 7.3f) {
        float exact = Vec3::Angle(c.GetRoutePoint(d).direction, c.GetRoutePoint(d + 30).direction);
        worst = std::max(worst, std::fabs(c.BendAngle(d, 30) - exact));
    }
    EXPECT_LT(worst, 0.25f) << "degrees off the spline's own answer";
    EXPECT_NEAR(c.BendAngle(12.5f, 30), c.BendAngle(12.5f + length, 30), 1e-3f);

    Rectangle(c);  // a new route: the old table must not answer
    for (float d : {50.0f, 95.0f, 300.0f}) {
        float exact = Vec3::Angle(c.GetRoutePoint(d).direction, c.GetRoutePoint(d + 10).direction);
        EXPECT_NEAR(c.BendAngle(d, 10), exact, 0.5f) << d;
    }
    EXPECT_GT(c.BendAngle(95, 10), c.BendAngle(50, 10) + 20.0f) << "the corner ahead turns most";

    WaypointCircuit stacked;
    stacked.CachePositionsAndDistances({{1, 0, 1}, {1, 0, 1}, {1, 0, 1}});
    EXPECT_TRUE(std::isfinite(stacked.BendAngle(5, 30)));
    EXPECT_EQ(WaypointCircuit{}.BendAngle(5, 30), 0.0f);
}

// The segment of a distance is looked up from a hint table; it must be the binary search's answer
// everywhere, zero-length chords and the loop's ends included.
TEST(WaypointCircuit, SegmentLookupMatchesTheBinarySearch) {
    WaypointCircuit c;
    c.CachePositionsAndDistances({{0, 0, 0}, {50, 0, 0}, {50, 0, 0}, {50, 0, 50}, {20, 0, 70}, {0, 0, 50}});
    const float length = c.distances.back();
    const int n = c.numPoints;
    for (float d = -3.0f; d <= length + 3.0f; d += 0.37f) {
        c.GetRoutePosition(d);
        float w = d - std::floor(d / length) * length;
        int point = static_cast<int>(std::lower_bound(c.distances.begin(), c.distances.end(), w) - c.distances.begin());
        point = std::min(point, n);
        EXPECT_EQ(c.p2n, point % n) << d;
        EXPECT_EQ(c.p1n, (point - 1 + n) % n) << d;
    }
    for (float d : c.distances) {  // exactly on a table entry
        c.GetRoutePosition(d);
        int point = static_cast<int>(std::lower_bound(c.distances.begin(), c.distances.end(), d) - c.distances.begin());
        EXPECT_EQ(c.p2n, std::min(point, n) % n) << d;
    }
}
