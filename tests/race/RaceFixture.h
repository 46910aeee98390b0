#pragma once
// Shared set-up of the race tests: a fresh engine, a scratch preference store and a scratch assets folder
// holding a small track built in code. Racers there are moved along the route by TestMover (no physics),
// which also reports the finish line and checkpoints as a trigger would, so whole races run in a few
// milliseconds of real time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Registry.h"
#include "platform/data/Resources.h"
#include "platform/prefs/Prefs.h"
#include "race/PlayerData.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/TrackSelection.h"
#include "race/WaypointCircuit.h"

namespace racetest {

// Drives a racer along the route at a fixed speed once the race has started, and crosses the finish
// line and the checkpoints the way their triggers would.
class TestMover : public Component {
public:
    float speed = 30;       // m/s
    float stopAfter = -1;   // stop once this far along (m); < 0 never
    float slowAfter = -1;   // drive at slowSpeed once this far along (m); < 0 never
    float slowSpeed = 0;
    template <class V> void Fields(V& v) {
        v("speed", speed);
        v("stopAfter", stopAfter);
        v("slowAfter", slowAfter);
        v("slowSpeed", slowSpeed);
    }
    void Start() override;
    void Update() override;

    float along = 0;  // route distance of the racer, unwrapped

private:
    void Cross(float from, float to);
    bool placed_ = false;
};

// Where a finish line or checkpoint lies along the route, for TestMover.
class RouteMark : public Component {
public:
    float distance = 0;
    template <class V> void Fields(V& v) { v("distance", distance); }
};

struct TrackLayout {
    float radius = 100;         // the route is a circle
    int nodes = 16;
    float lineBeforeNode0 = 40; // the finish line lies this far before node 0
    int spawnPoints = 10;
    float gridSpacing = 8;
    std::vector<float> checkpointsAt;  // distances past node 0 of time checkpoints
    std::vector<float> speedTrapsAt;
};

// Route distance of the finish line, measured from node 0.
inline float LineDistance(const TrackLayout& t) {
    float chord = 2 * t.radius * std::sin(kPi / static_cast<float>(t.nodes));
    return chord * static_cast<float>(t.nodes) - t.lineBeforeNode0;
}

class RaceTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    void Write(const std::string& rel, const std::string& text);
    // A racer template under PlayerVehicles/ moved at `speed`.
    void WriteRacer(const std::string& name, float speed, const std::string& racerName = "");
    // The track scene "Track" with a RaceManager configured by `manager` (fields merged over the defaults).
    void WriteTrack(const TrackLayout& layout, const nlohmann::json& manager);
    // A field on the track: the player ("Player") plus opponents "Opp1", "Opp2", ... at the given speeds,
    // spawned in that order, keeping their own names; `manager` fields go over those.
    void Field(float playerSpeed, const std::vector<float>& opponents, const nlohmann::json& manager);
    // Loads "Track" and runs its first frame, in which the race spawns its racers.
    void LoadTrack();
    void Frames(int n) { engine_->RunFrames(n, 1.0 / 60.0); }
    // Runs until the player's race is over and every racer finished or is out (or `maxSeconds` pass).
    void RunRace(float maxSeconds = 600);

    Brumo::RaceManager& rm() { return *Brumo::RaceManager::instance; }
    std::vector<Brumo::Statistics*> Racers() const { return FindObjectsOfType<Brumo::Statistics>(); }
    Brumo::Statistics* Player() const;
    Brumo::Statistics* Named(const std::string& racerName) const;

    std::filesystem::path root_;
    std::string prefsDir_;
    TrackLayout layout_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace racetest
