// The racer grid must answer "another racer within d" exactly as a look at every racer does, on column
// edges, at the boundary distance, for racers off the grid and for questions it cannot answer itself.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "race/RacerGrid.h"

namespace {
using Brumo::RacerGrid;

bool EveryRacer(const std::vector<Vec3>& racers, const Vec3& here, float d, size_t skip) {
    for (size_t k = 0; k < racers.size(); ++k)
        if (k != skip && (racers[k] - here).SqrMagnitude() <= d * d) return true;
    return false;
}

bool Grid(const RacerGrid& g, const std::vector<Vec3>& racers, const Vec3& here, float d, size_t skip) {
    return g.AnyWithin(
        here, d, [&](size_t k) { return k == skip; }, [&](size_t k) { return racers[k]; });
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float C = RacerGrid::kColumn;
}  // namespace

TEST(RacerGrid, AnswersLikeALookAtEveryRacerAtTheEdges) {
    struct Case {
        const char* what;
        std::vector<Vec3> racers;
        Vec3 here;
        float distance;
        size_t skip;
        bool expected;
    };
    const Case cases[] = {
        {"nobody", {}, {0, 0, 0}, 10, 99, false},
        {"only itself", {{1, 0, 1}}, {1, 0, 1}, 10, 0, false},
        {"exactly at the distance counts", {{0, 0, 0}, {12, 0, 0}}, {0, 0, 0}, 12, 0, true},
        {"just beyond it does not", {{0, 0, 0}, {12.001f, 0, 0}}, {0, 0, 0}, 12, 0, false},
        {"in the next column up", {{C - 0.5f, 0, 5}}, {C - 1, 0, 5}, 3, 99, true},
        {"one column over on x, the distance reaching across", {{C + 20, 0, 0}}, {C - 3, 0, 0}, 23.5f, 99, true},
        {"two columns over on z within reach", {{0, 0, 2 * C + 0.5f}}, {0, 0, C - 0.25f}, C + 1, 99, true},
        {"across zero into negative columns", {{-0.01f, 0, -0.01f}}, {0.01f, 0, 0.01f}, 1, 99, true},
        // Measured in floats, 16 - (-7.50000095) rounds to 23.5 and counts, while -7.50000095 + 23.5 rounds
        // to just below the column edge at 16: the columns must reach past the sum.
        {"rounding at a column edge", {{C, 0, 0}}, {-7.50000095f, 0, 0}, 23.5f, 99, true},
        {"diagonal corner beyond the circle", {{C + 9, 0, C + 9}}, {C - 9, 0, C - 9}, 25, 99, false},
        {"diagonal corner inside the circle", {{C + 8, 0, C + 8}}, {C - 8, 0, C - 8}, 23, 99, true},
        {"height counts too", {{1, 30, 1}}, {1, 0, 1}, 20, 99, false},
        {"a racer off the grid is still measured", {{RacerGrid::kFar * 2, 0, 0}}, {RacerGrid::kFar * 2 - 5, 0, 0}, 6, 99, true},
        {"a racer just off the grid, asked from just on it", {{RacerGrid::kFar + 1, 0, 0}}, {RacerGrid::kFar - 2, 0, 0}, 4, 99, true},
        {"a question from off the grid looks at everyone", {{2e5f + 3, 0, 0}}, {2e5f, 0, 0}, 6, 99, true},
        {"a racer not at a number is never near", {{kNaN, 0, 0}, {0, kInf, 0}}, {0, 0, 0}, 10, 99, false},
        {"a racer with a height not at a number", {{0, kNaN, 0}}, {0, 0, 0}, 10, 99, false},
        {"a question from no number finds nobody", {{0, 0, 0}}, {kNaN, 0, 0}, 10, 99, false},
        {"a negative distance reaches as far as its size", {{5, 0, 0}}, {0, 0, 0}, -6, 99, true},
        {"a distance not at a number finds nobody", {{0, 0, 0}}, {0, 0, 0}, kNaN, 99, false},
        {"an endless distance finds everyone", {{9000, 0, -9000}}, {0, 0, 0}, kInf, 99, true},
        {"a distance beyond the columns' reach", {{300, 0, 0}}, {0, 0, 0}, 301, 99, true},
        {"skipping one racer still sees the next", {{3, 0, 0}, {3, 0, 0}}, {0, 0, 0}, 4, 0, true},
    };
    RacerGrid grid;
    for (const Case& c : cases) {
        grid.Build(c.racers);
        EXPECT_EQ(EveryRacer(c.racers, c.here, c.distance, c.skip), c.expected) << c.what << " (the table itself)";
        EXPECT_EQ(Grid(grid, c.racers, c.here, c.distance, c.skip), c.expected) << c.what;
    }
}

TEST(RacerGrid, AnswersLikeALookAtEveryRacerOverRandomFields) {
    // Packs of racers along a loop and spread over the ground, positions often right on column edges,
    // questions from every racer at the AI's two reaches and at random ones.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, 1);
    RacerGrid grid;
    int agreements = 0, near = 0;
    size_t n = 0;
    for (int field = 0; field < 200; ++field) {
        // Every other field keeps the size of the last one: the grid refiles its racers then.
        if (field % 2 == 0) n = static_cast<size_t>(rng() % 121);
        std::vector<Vec3> racers(n);
        const float spread = field % 3 == 0 ? 40.0f : (field % 3 == 1 ? 400.0f : 4000.0f);
        for (Vec3& p : racers) {
            float a = u(rng) * 6.2831853f;
            p = {std::cos(a) * spread + (u(rng) - 0.5f) * 20, u(rng) * 2, std::sin(a) * spread + (u(rng) - 0.5f) * 20};
            if (rng() % 5 == 0) p.x = std::round(p.x / C) * C + (u(rng) - 0.5f) * 1e-3f;  // on a column edge
            if (rng() % 7 == 0) p.z = -p.z;
            if (rng() % 150 == 0) p.x = RacerGrid::kFar * 3;  // off the grid
        }
        grid.Build(racers);
        ASSERT_EQ(grid.size(), n);
        for (size_t q = 0; q < n + 5; ++q) {
            const bool fromRacer = q < n;
            const Vec3 here = fromRacer ? racers[q] : Vec3{(u(rng) - 0.5f) * spread * 2, 0, (u(rng) - 0.5f) * spread * 2};
            const size_t skip = fromRacer ? q : n;
            for (float d : {23.5f, 12.0f, u(rng) * 150.0f}) {
                const bool expected = EveryRacer(racers, here, d, skip);
                ASSERT_EQ(Grid(grid, racers, here, d, skip), expected)
                    << "field " << field << " question " << q << " distance " << d;
                ++agreements;
                near += expected;
            }
        }
    }
    // Both answers occur often enough for the agreement to mean something.
    EXPECT_GT(near, agreements / 10);
    EXPECT_LT(near, agreements - agreements / 10);
}

TEST(RacerGrid, MeasuresThePositionsOfNowNotThoseItWasBuiltWith) {
    // The grid prunes by the columns it filed the racers under; a racer that moved a little since is
    // measured where it is now.
    std::vector<Vec3> racers = {{0, 0, 0}, {10, 0, 0}};
    RacerGrid grid;
    grid.Build(racers);
    EXPECT_TRUE(Grid(grid, racers, {0, 0, 0}, 11, 0));
    racers[1] = {12, 0, 0};
    EXPECT_FALSE(Grid(grid, racers, {0, 0, 0}, 11, 0));
    // A rebuild with the same room keeps answering for the new field.
    racers = {{500, 0, 500}, {501, 0, 500}, {-500, 0, -500}};
    grid.Build(racers);
    EXPECT_TRUE(Grid(grid, racers, {500, 0, 500}, 2, 0));
    EXPECT_FALSE(Grid(grid, racers, {-500, 0, -500}, 2, 2));
}
