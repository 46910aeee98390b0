// The checkpoint clock of every shipped track, read from its scene: the race's initial time covers the
// way from the back of the grid to the first checkpoint, and each time checkpoint credits the stretch to
// the next one (the last: round the line to the first). Each asks for an average speed a fair driver
// holds and a crawling one does not, so the clock neither times out the field nor never bites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/TestName.h"

namespace {

using json = nlohmann::json;

struct P {
    double x, z;
};

// The route as the straight chords between its nodes, and where along it a point lies (its nearest
// chord), in metres from node 0.
struct Route {
    std::vector<P> nodes;
    std::vector<double> at;  // distance of node k from node 0
    double length = 0;

    double Along(P p) const {
        double best = 1e18, where = 0;
        for (size_t k = 0; k < nodes.size(); ++k) {
            const P a = nodes[k], b = nodes[(k + 1) % nodes.size()];
            const double dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
            double t = len2 > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0;
            t = std::fmax(0, std::fmin(1, t));
            const double ex = a.x + t * dx - p.x, ez = a.z + t * dz - p.z, d2 = ex * ex + ez * ez;
            if (d2 < best) best = d2, where = at[k] + t * std::sqrt(len2);
        }
        return where;
    }
    // Metres from a forward to b, round the line when b lies behind a.
    double Forward(double a, double b) const { return std::fmod(b - a + length, length); }
};

const json* Named(const json& objects, const std::string& name) {
    for (const json& o : objects)
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

P Pos(const json& o) { return {o["position"][0].get<double>(), o["position"][2].get<double>()}; }

class CheckpointClock : public ::testing::TestWithParam<const char*> {};

TEST_P(CheckpointClock, AsksForTheAverageSpeedOfAFairDriver) {
    std::ifstream f(std::string(RAMPLINE_ASSETS) + "/scenes/" + GetParam() + ".json");
    ASSERT_TRUE(f) << GetParam();
    const json scene = json::parse(f);
    const json& objects = scene["objects"];

    Route route;
    const json* r = Named(objects, "Route");
    ASSERT_TRUE(r);
    for (const json& n : (*r)["children"]) route.nodes.push_back(Pos(n));
    ASSERT_GE(route.nodes.size(), 8u);
    for (size_t k = 0; k < route.nodes.size(); ++k) {
        route.at.push_back(route.length);
        const P a = route.nodes[k], b = route.nodes[(k + 1) % route.nodes.size()];
        route.length += std::hypot(b.x - a.x, b.z - a.z);
    }

    double initial = -1;
    for (const json& c : (*Named(objects, "RaceManager"))["components"])
        if (c["type"] == "RaceManager") initial = c["initialCheckpointTime"].get<double>();
    std::vector<std::pair<double, double>> gates;  // (route metres, seconds credited), in route order
    for (const json& c : (*Named(objects, "Checkpoints"))["children"])
        for (const json& comp : c["components"])
            if (comp["type"] == "Checkpoint" && comp.value("checkpointType", "") == "TimeCheckpoint")
                gates.emplace_back(route.Along(Pos(c)), comp["timeToAdd"].get<double>());
    ASSERT_EQ(gates.size(), 3u);
    std::sort(gates.begin(), gates.end());

    // From the back of the grid (the last spawn point) to the first checkpoint, from a standstill and in
    // a crowd: a car that loses ten seconds in the first bend still makes it.
    const json& grid = (*Named(objects, "Spawnpoints"))["children"];
    const double start = route.Forward(route.Along(Pos(grid.back())), gates[0].first);
    EXPECT_GT(start / initial, 8.0) << "the first checkpoint asks for a crawl";
    EXPECT_LT(start / initial, 15.0) << "the first checkpoint asks too much of a standing start";

    // Every stretch between checkpoints at 12 to 30 m/s (43 to 108 km/h): slower than the Easy field
    // drives a lap, and not faster than a car that brakes for the bends can hold over the stretch.
    for (size_t k = 0; k < gates.size(); ++k) {
        const double metres = route.Forward(gates[k].first, gates[(k + 1) % gates.size()].first);
        const double speed = metres / gates[k].second;
        EXPECT_GT(speed, 12.0) << "checkpoint " << k + 1 << ": " << gates[k].second << " s for " << metres << " m";
        EXPECT_LT(speed, 30.0) << "checkpoint " << k + 1 << ": " << gates[k].second << " s for " << metres << " m";
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, CheckpointClock, ::testing::Values("SunsetOval", "CanyonLoop", "HarbourCircuit"),
                         [](const auto& info) { return TestName(info.param); });

}  // namespace
