// Headless race throughput: whole races, in-process, exactly as `rampline --headless --race Circuit
// --autoplay` runs them (1/60 s frames, physics, route-following drivers, race rules, the null renderer),
// on the benchmark track BenchOval (a grid of 100) with 1, 10, 25, 50 and 100 racers, and on SunsetOval
// with 10 for comparison with the command-line figures. Counters:
//   sim_per_wall    simulated seconds per wall second of racing (the real-time factor; loading excluded)
//   ms_per_sim_s    wall milliseconds per simulated second of racing, all racers
//   ms_per_racer_s  the same per racer (flat from 10 to 100 = the cost grows with the field, no faster)
//   load_ms         loading the track and spawning the field
// The fixed cost per simulated second (what a race costs before its racers) is ms_per_sim_s with one racer
// less the per-racer slope between 10 and 100.
// BM_BenchOvalRaceThreads and BM_SunsetOvalRaceThreads run them with the per-racer step work (the
// vehicles' steps with their AI, the wheels' casts and forces) on N threads (--threads N, second
// argument; 64, above any core count here, shows that a count from a bigger machine costs nothing);
// the first argument is the field.
//   allocs_per_frame heap allocations per frame over 10 s of racing in mid-race (no loading, no finish)
// One iteration per case: a race takes seconds. Other processes on the machine make wall times noisy;
// run it a few times and compare medians.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Workers.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/render/ParticleSystem.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/Prefs.h"
#include "race/RaceManager.h"

// The counting allocator below hands out malloc'd memory from operator new and frees it in operator
// delete, which g++ flags at every inlined pair although the two match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocs{0};
}  // namespace

// Every heap allocation of the process goes through here; only counted while g_counting is set.
void* operator new(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Quiet {
    Quiet() {
        Log::SetQuiet(true);
        Resources::SetRoot(RAMPLINE_ASSETS);
    }
} quiet;

struct RaceRun {
    double simSeconds = 0, wallSeconds = 0, loadSeconds = 0;
    uint64_t steadyAllocs = 0, steadyFrames = 0;
    int racers = 0;
};

RaceRun Race(const char* track, int racers, int laps, int threads = 1) {
    RaceRun run;
    std::string dir = (std::filesystem::temp_directory_path() / "rl-throughput-XXXXXX").string();
    if (!mkdtemp(dir.data())) return run;
    Prefs::Open(dir + "/prefs.db");
    Prefs::SetString("RaceType", "Circuit");
    Prefs::SetInt("Laps", laps);
    Prefs::SetInt("Opponents", racers - 1);
    Prefs::SetString("AiDifficulty", "Medium");
    AppOptions& o = App::MutableOptions();
    o.headless = true;  // the race ends the run itself, as on the command line
    o.autoplay = true;
    ParticleSystem::SetSimulated(false);  // as the command line's headless run
    AnimationSystem::SetPosing(false);
    Workers::SetCount(threads);
    {
        Engine engine;
        engine.random.Seed(11);
        std::string error;
        engine.SetBuildList(SceneLoader::ReadBuildList(error));
        auto start = std::chrono::steady_clock::now();
        bool loaded = engine.LoadSceneNow(engine.BuildIndexOf(track));
        auto racing = std::chrono::steady_clock::now();
        run.loadSeconds = std::chrono::duration<double>(racing - start).count();
        if (loaded) {
            constexpr double kFrame = 1.0 / 60.0;
            for (int64_t f = 0; f < 3600 * 60 && !engine.quitRequested(); ++f) {
                // Ten seconds of racing, well after the start and before anyone finishes.
                bool steady = engine.time() >= 20.0 && engine.time() < 30.0;
                g_counting.store(steady, std::memory_order_relaxed);
                uint64_t before = g_allocs.load(std::memory_order_relaxed);
                engine.Frame(kFrame);
                g_counting.store(false, std::memory_order_relaxed);
                if (steady) {
                    run.steadyAllocs += g_allocs.load(std::memory_order_relaxed) - before;
                    ++run.steadyFrames;
                }
            }
            run.simSeconds = engine.time();
            if (auto* rm = Brumo::RaceManager::instance.get()) run.racers = rm->totalRacers;
        }
        run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - racing).count();
    }
    o.headless = false;
    o.autoplay = false;
    ParticleSystem::SetSimulated(true);
    AnimationSystem::SetPosing(true);
    Workers::SetCount(1);
    Prefs::Close();
    std::filesystem::remove_all(dir);
    return run;
}

void Report(benchmark::State& state, const RaceRun& r) {
    state.counters["racers"] = r.racers;
    state.counters["sim_s"] = r.simSeconds;
    state.counters["sim_per_wall"] = r.wallSeconds > 0 ? r.simSeconds / r.wallSeconds : 0;
    state.counters["load_ms"] = 1000.0 * r.loadSeconds;
    state.counters["ms_per_sim_s"] = r.simSeconds > 0 ? 1000.0 * r.wallSeconds / r.simSeconds : 0;
    state.counters["ms_per_racer_s"] =
        r.simSeconds > 0 && r.racers > 0 ? 1000.0 * r.wallSeconds / (r.simSeconds * r.racers) : 0;
    state.counters["allocs_per_frame"] =
        r.steadyFrames ? static_cast<double>(r.steadyAllocs) / static_cast<double>(r.steadyFrames) : -1;
}

void BM_BenchOvalRace(benchmark::State& state) {
    for (auto _ : state) {
        RaceRun r = Race("BenchOval", static_cast<int>(state.range(0)), 2);
        state.SetIterationTime(r.loadSeconds + r.wallSeconds);
        Report(state, r);
    }
}
BENCHMARK(BM_BenchOvalRace)->Arg(1)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same races with the per-racer work on several threads (second argument): the same results.
void BM_BenchOvalRaceThreads(benchmark::State& state) {
    for (auto _ : state) {
        RaceRun r = Race("BenchOval", static_cast<int>(state.range(0)), 2, static_cast<int>(state.range(1)));
        state.SetIterationTime(r.loadSeconds + r.wallSeconds);
        Report(state, r);
    }
}
BENCHMARK(BM_BenchOvalRaceThreads)
    ->Args({10, 1})->Args({10, 2})->Args({10, 4})->Args({10, 8})
    ->Args({100, 1})->Args({100, 2})->Args({100, 4})->Args({100, 8})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SunsetOvalRace(benchmark::State& state) {
    for (auto _ : state) {
        RaceRun r = Race("SunsetOval", static_cast<int>(state.range(0)), 3);
        state.SetIterationTime(r.loadSeconds + r.wallSeconds);
        Report(state, r);
    }
}
BENCHMARK(BM_SunsetOvalRace)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SunsetOvalRaceThreads(benchmark::State& state) {
    for (auto _ : state) {
        RaceRun r = Race("SunsetOval", static_cast<int>(state.range(0)), 3, static_cast<int>(state.range(1)));
        state.SetIterationTime(r.loadSeconds + r.wallSeconds);
        Report(state, r);
    }
}
BENCHMARK(BM_SunsetOvalRaceThreads)->Args({10, 1})->Args({10, 2})->Args({10, 4})->Args({10, 8})->Args({10, 64})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
