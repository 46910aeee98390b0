// Per-frame cost of the race rules with 10 and 100 racers: each racer's Statistics (node passing, clocks,
// wrong way, respawn check), its ProgressTracker (speed, look-ahead target, progress point, completion),
// and the RankManager's sort and position pass. Racers circle a 40-node route at slightly different
// speeds, moved by a trivial component, so that positions change and the sort has work to do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Registry.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/WaypointCircuit.h"

namespace {

// Moves its racer along the route; nothing else.
class BenchMover : public Component {
public:
    float speed = 30, along = 0;
    Brumo::WaypointCircuit* circuit = nullptr;
    void Update() override {
        along += speed * Time::deltaTime();
        auto p = circuit->GetRoutePoint(along);
        transform()->SetPositionAndRotation(p.position, Quat::LookRotation(p.direction));
    }
};

struct RaceWorld {
    Engine engine;
    Brumo::WaypointCircuit* circuit = nullptr;
    std::vector<Brumo::Statistics*> stats;
    std::vector<Brumo::ProgressTracker*> trackers;
    std::vector<BenchMover*> movers;

    explicit RaceWorld(int racers, bool raceComponents = true) {
        Log::SetQuiet(true);
        engine.fixedDeltaTime = 1.0f;  // no physics steps in the measurement

        GameObject* route = GameObject::Create("Route");
        for (int k = 0; k < 40; ++k) {
            float a = 2 * kPi * static_cast<float>(k) / 40.0f;
            GameObject* node = GameObject::Create("Node", route->transform());
            node->transform()->SetPosition({300 * std::cos(a), 0, 200 * std::sin(a)});
        }
        circuit = route->AddComponent<Brumo::WaypointCircuit>();
        for (Transform* t : route->transform()->children()) circuit->waypointList.items.emplace_back(t->gameObject());
        circuit->CachePositionsAndDistances();

        auto* rm = GameObject::Create("RaceManager")->AddComponent<Brumo::RaceManager>();
        rm->pathContainer = route;
        rm->totalLaps = 1000;
        rm->countdownDelay = 0;
        GameObject::Create("RankManager")->AddComponent<Brumo::RankManager>();
        engine.Frame(1.0 / 60.0);  // the race manager's Start (no player vehicle: no spawn, no countdown)
        rm->StartRace();  // no racers yet: only the race clock starts

        for (int i = 0; i < racers; ++i) {
            GameObject* go = GameObject::Create("Racer");
            auto* mover = go->AddComponent<BenchMover>();
            mover->circuit = circuit;
            mover->speed = 28.0f + 0.05f * static_cast<float>(i % 40);
            mover->along = -3.0f * static_cast<float>(i);
            movers.push_back(mover);
            if (!raceComponents) continue;
            stats.push_back(go->AddComponent<Brumo::Statistics>());
            trackers.push_back(go->AddComponent<Brumo::ProgressTracker>());
        }
        if (raceComponents) Brumo::RankManager::instance->RefreshRacerCount();
        // Settle: starts run, trackers catch up with their racers.
        for (int f = 0; f < 600; ++f) engine.Frame(1.0 / 60.0);
    }
};

// Whole frames with the race components, minus the same frames without them (BM_BaseFrame): the race
// rules' share of a frame.
void BM_RaceFrame(benchmark::State& state) {
    RaceWorld w(static_cast<int>(state.range(0)));
    for (auto _ : state) w.engine.Frame(1.0 / 60.0);
    state.counters["racers"] = static_cast<double>(state.range(0));
    state.counters["us_per_racer"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)) / 1e6,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaceFrame)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_BaseFrame(benchmark::State& state) {
    RaceWorld w(static_cast<int>(state.range(0)), false);
    for (auto _ : state) w.engine.Frame(1.0 / 60.0);
}
BENCHMARK(BM_BaseFrame)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_Statistics(benchmark::State& state) {
    RaceWorld w(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (auto* s : w.stats) s->Update();
}
BENCHMARK(BM_Statistics)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_Progress(benchmark::State& state) {
    RaceWorld w(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (auto* t : w.trackers) t->Update();
}
BENCHMARK(BM_Progress)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_Ranking(benchmark::State& state) {
    RaceWorld w(static_cast<int>(state.range(0)));
    auto* rk = Brumo::RankManager::instance.get();
    // The per-frame sort (the order is nearly sorted from the frame before, as in a race) and the
    // position pass that runs twice a second.
    for (auto _ : state) {
        rk->Rank();
        rk->SetCarRank();
    }
}
BENCHMARK(BM_Ranking)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
