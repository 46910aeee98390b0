/*
 * Builds a small race in a temporary directory and drives it without vehicle physics. Field and
 * WriteTrack write racer templates and a scene as JSON, LoadTrack loads that scene, and RunRace
 * steps frames until the race is decided. Each racer carries a TestMover, which slides it along
 * the route at a set speed and reports the RouteMarks it passes to its Statistics. Both sides
 * measure position as distance along the same circuit, so the marks written into the scene and the
 * movers agree. The files must be written before the scene is loaded.
 */
#include "tests/race/RaceFixture.h"

namespace racetest {

// These names must match the "type" strings that WriteRacer and WriteTrack put into the JSON.
RL_COMPONENT(TestMover, "TestMover");
RL_COMPONENT(RouteMark, "RouteMark");

using nlohmann::json;

// Finds the route distance by brute force, comparing points 0.25 apart with the racer's position.
// On a loop of 600, a racer found at 590 gets along = -10, so it first passes the line and then
// node 0 at distance 0.
void TestMover::Start() {
    // Start where the grid put us: the nearest route distance, behind the line.
    auto* c = FindObjectOfType<Brumo::WaypointCircuit>();
    // Without a route the mover is not marked as placed, and Update leaves the racer where it
    // stands.
    if (!c || !c->HasRoute()) return;
    Vec3 p = transform()->position();
    float best = 1e9f, bestD = 0;
    for (float d = 0; d < c->distances.back(); d += 0.25f) {
        float e = Vec3::Distance(c->GetRoutePosition(d), p);
        if (e < best) best = e, bestD = d;
    }
    // The grid lies behind the line, which lies before node 0: count it as the end of the previous loop.
    along = bestD > c->distances.back() * 0.5f ? bestD - c->distances.back() : bestD;
    placed_ = true;
}

// Holds the racer on the grid until the race has started, then moves it by speed times frame time.
// The distance is not wrapped at the end of a loop; it keeps growing, and Cross relies on that to
// tell one loop from the next.
void TestMover::Update() {
    auto* rm = Brumo::RaceManager::instance.get();
    auto* c = FindObjectOfType<Brumo::WaypointCircuit>();
    if (!placed_ || !rm || !rm->raceStarted() || !c) return;
    // A negative stopAfter turns the stop off. The test uses the distance before the step, so a
    // racer may end up to one step past the limit.
    if (stopAfter >= 0 && along >= stopAfter) return;
    float from = along;
    along += (slowAfter >= 0 && along >= slowAfter ? slowSpeed : speed) * Time::deltaTime();
    auto p = c->GetRoutePoint(along);
    transform()->SetPosition(p.position);
    // A zero direction gives no heading to look along, so the old rotation is kept.
    if (p.direction.SqrMagnitude() > 0) transform()->SetRotation(Quat::LookRotation(p.direction));
    // Comes after the move, so the racer already stands at its new position when a trigger is
    // reported.
    Cross(from, along);
}

// Reports the marks passed in this step by calling EnterTrigger directly, with no collision
// involved. Update has already checked that a circuit exists.
void TestMover::Cross(float from, float to) {
    auto* c = FindObjectOfType<Brumo::WaypointCircuit>();
    auto* stats = GetComponent<Brumo::Statistics>();
    if (!stats) return;
    const float L = c->distances.back();
    // Counts whole loops past the mark before and after the step. With L = 600 and a mark at 595,
    // going from -10 to -4 changes the floor from -2 to -1, a crossing. Landing exactly on the
    // mark counts now, and the next step, starting from it, does not count it again.
    auto crossed = [&](float at) { return std::floor((from - at) / L) < std::floor((to - at) / L); };
    for (auto* mark : FindObjectsOfType<RouteMark>())
        if (crossed(mark->distance)) stats->EnterTrigger(mark->gameObject());
}

// The process id and test name in the path keep tests that run side by side out of each other's
// files.
void RaceTest::SetUp() {
    root_ = std::filesystem::temp_directory_path() /
            ("rl-race-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same path may have left.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "scenes");
    Resources::SetRoot(root_.string());
    Resources::ClearCache();
    std::string dir = (std::filesystem::temp_directory_path() / "rl-race-prefs-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string holds the real directory name afterwards.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    prefsDir_ = dir;
    ASSERT_TRUE(Prefs::Open(prefsDir_ + "/prefs.db"));
    layout_ = TrackLayout{};
    engine_ = std::make_unique<Engine>();
    // Makes "Track" scene 0, the index the tests load and the name under which WriteTrack saves.
    engine_->SetBuildList({"Track"});
}

// The engine goes first, while preferences and resources are still open for whatever its objects
// do on the way out. The database is closed before its directory is removed.
void RaceTest::TearDown() {
    engine_.reset();
    Prefs::Close();
    Resources::SetRoot(RAMPLINE_ASSETS);
    // Templates read from the temporary root must not be served to later tests that use the real
    // assets.
    Resources::ClearCache();
    std::filesystem::remove_all(root_);
    std::filesystem::remove_all(prefsDir_);
}

// Opponents are named Opp1, Opp2 and so on in the order of their speeds, and the total counts the
// player too: two speeds make a race of three.
void RaceTest::Field(float playerSpeed, const std::vector<float>& opponents, const json& manager) {
    WriteRacer("Player", playerSpeed);
    json cars = json::array();
    for (size_t k = 0; k < opponents.size(); ++k) {
        std::string name = "Opp" + std::to_string(k + 1);
        WriteRacer(name, opponents[k]);
        cars.push_back("PlayerVehicles/" + name);
    }
    json m = {{"totalRacers", static_cast<int>(opponents.size()) + 1}, {"opponentCars", cars},
              {"_aiSpawnType", "Order"}, {"assignAiRacerNames", false}};
    // Applied last, so a test's own settings replace the defaults above, key by key.
    for (auto it = manager.begin(); it != manager.end(); ++it) m[it.key()] = it.value();
    WriteTrack(layout_, m);
}

void RaceTest::Write(const std::string& rel, const std::string& text) {
    auto p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary, so the file is flushed and closed when the statement ends. An
    // existing file is replaced.
    std::ofstream(p) << text;
}

// Writes only the parts needed for scoring and moving. An empty racerName falls back to the
// template's name.
void RaceTest::WriteRacer(const std::string& name, float speed, const std::string& racerName) {
    json t = {{"name", name},
              {"components",
               {{{"type", "Statistics"}, {"racerDetails", {{"racerName", racerName.empty() ? name : racerName}, {"vehicleName", name}}}},
                {{"type", "ProgressTracker"}},
                {{"type", "TestMover"}, {"speed", speed}}}}};
    Write("templates/PlayerVehicles/" + name + ".json", t.dump(1));
}

// Lays the nodes on a circle and places everything else by distance along the resulting route, so
// the line, grid and checkpoints stay right when the radius or node count changes.
void RaceTest::WriteTrack(const TrackLayout& layout, const json& manager) {
    layout_ = layout;
    json nodes = json::array(), items = json::array();
    for (int k = 0; k < layout.nodes; ++k) {
        float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(layout.nodes);
        // Counter-clockwise seen from above, starting at +X.
        nodes.push_back({{"name", "Node" + std::to_string(k)}, {"id", "node" + std::to_string(k)},
                         {"position", {layout.radius * std::cos(a), 0, layout.radius * std::sin(a)}}});
        items.push_back("node" + std::to_string(k));
    }
    // A throw-away circuit gives the route positions for the line, the grid and the checkpoints.
    Brumo::WaypointCircuit probe;
    std::vector<Vec3> pts;
    for (auto& n : nodes) pts.push_back({n["position"][0].get<float>(), 0, n["position"][2].get<float>()});
    probe.CachePositionsAndDistances(pts);
    const float L = probe.distances.back();
    auto at = [&](float d) { return probe.GetRoutePoint(d); };
    auto pose = [&](float d) {
        auto p = at(d);
        // Heading measured from +Z towards +X, in degrees: a direction of +X gives 90.
        float yaw = std::atan2(p.direction.x, p.direction.z) * kRad2Deg;
        return std::pair{std::vector<float>{p.position.x, p.position.y, p.position.z}, yaw};
    };

    const float line = L - layout.lineBeforeNode0;
    json spawns = json::array();
    for (int k = 0; k < layout.spawnPoints; ++k) {
        // Slot 0 lies 6 units behind the line and later slots lie further back. With a spacing of
        // 8, slot 2 is 22 behind.
        auto [p, yaw] = pose(line - 6 - layout.gridSpacing * static_cast<float>(k));
        spawns.push_back({{"name", "Spawn" + std::to_string(k)}, {"position", p}, {"rotation", {0, yaw, 0}}});
    }
    auto mark = [](float d) { return json{{"type", "RouteMark"}, {"distance", d}}; };
    auto [lp, lyaw] = pose(line);
    json finish = {{"name", "FinishLine"}, {"tag", "FinishLine"}, {"position", lp}, {"components", {mark(line)}}};
    json cps = json::array();
    for (float d : layout.checkpointsAt) {
        auto [p, yaw] = pose(d);
        cps.push_back({{"name", "Checkpoint"}, {"position", p},
                       {"components", {{{"type", "Checkpoint"}, {"checkpointType", "TimeCheckpoint"}, {"timeToAdd", 10}}, mark(d)}}});
    }
    // Speed traps join the same list as the time checkpoints, so they become children of the same
    // container.
    for (float d : layout.speedTrapsAt) {
        auto [p, yaw] = pose(d);
        cps.push_back({{"name", "SpeedTrap"}, {"position", p},
                       {"components", {{{"type", "Checkpoint"}, {"checkpointType", "Speedtrap"}}, mark(d)}}});
    }

    // The three container values refer to the "id" fields of the scene objects written below, so
    // both must change together.
    json rmFields = {{"type", "RaceManager"},
                     {"pathContainer", "route"},
                     {"spawnpointContainer", "grid"},
                     {"checkpointContainer", "checkpoints"},
                     {"playerCar", "PlayerVehicles/Player"},
                     {"countdownDelay", 0.5},
                     {"_playerSpawnPosition", "Selected"},
                     {"playerStartRank", 1}};
    for (auto it = manager.begin(); it != manager.end(); ++it) rmFields[it.key()] = it.value();

    json scene = {{"objects",
                   {{{"name", "RaceManager"}, {"components", {rmFields, {{"type", "DataLoader"}}}}},
                    {{"name", "RankManager"}, {"components", {{{"type", "RankManager"}}}}},
                    {{"name", "Route"}, {"id", "route"},
                     {"components", {{{"type", "WaypointCircuit"}, {"waypointList", {{"items", items}}}}}},
                     {"children", nodes}},
                    {{"name", "Grid"}, {"id", "grid"}, {"components", {{{"type", "SpawnpointContainer"}}}}, {"children", spawns}},
                    {{"name", "Checkpoints"}, {"id", "checkpoints"}, {"components", {{{"type", "CheckpointContainer"}}}},
                     {"children", cps}},
                    finish}}};
    Write("scenes/Track.json", scene.dump(1));
}

void RaceTest::LoadTrack() {
    ASSERT_TRUE(engine_->LoadSceneNow(0));
    Frames(1);  // Start: the race configures itself and spawns the grid
}

// The limit counts frames at 60 to the second, including those before the start. Reaching it
// returns quietly, so the caller's own checks have to notice an unfinished race.
void RaceTest::RunRace(float maxSeconds) {
    for (int f = 0; f < static_cast<int>(maxSeconds * 60); ++f) {
        Frames(1);
        auto* m = Brumo::RaceManager::instance.get();
        if (!m || !m->raceStarted()) continue;
        bool over = m->_raceState == Brumo::RaceManager::RaceState::Complete ||
                    m->_raceState == Brumo::RaceManager::RaceState::KnockedOut;
        // The race state alone is not enough: racers may still be driving when it changes, and
        // each must be finished or knocked out.
        for (auto* s : Racers()) over = over && (s->finishedRace || s->knockedOut);
        if (over) return;
    }
}

Brumo::Statistics* RaceTest::Player() const {
    for (auto* s : Racers())
        if (s->IsPlayer()) return s;
    return nullptr;
}

// Returns the first match, or null when no racer has that name.
Brumo::Statistics* RaceTest::Named(const std::string& racerName) const {
    for (auto* s : Racers())
        if (s->racerDetails.racerName == racerName) return s;
    return nullptr;
}

}  // namespace racetest
