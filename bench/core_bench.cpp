// Engine core costs: a frame's component updates, a routine resume, a scheduled call, a scene load.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Registry.h"
#include "platform/data/Resources.h"

namespace {
// Shared by the benchmarks below: the scene load fills its fields from JSON, the routine test
// resumes EveryFrame and the scheduled tests call Tick. Outside the scene load it is disabled, so
// Update adds nothing to those timings.
class Ticker : public Component {
public:
    int ticks = 0;
    float speed = 1.0f;
    template <class V> void Fields(V& v) {
        v("ticks", ticks);
        v("speed", speed);
    }
    static void Methods(MethodTable<Ticker>& m) { m("Tick", &Ticker::Tick); }
    void Tick() { ++ticks; }
    void Update() override { ticks += 1; }
    // Never returns: each pass waits for the next frame and then adds one, so a frame costs one
    // resume per component.
    Routine EveryFrame() {
        while (true) {
            co_await NextFrame();
            ++ticks;
        }
    }
};
RL_COMPONENT(Ticker, "BenchTicker");

// Does nothing per frame: measures what the engine adds per listed component.
class Idle : public Component {
public:
    void Update() override { benchmark::DoNotOptimize(this); }
};

// Frames with N idle components minus frames with none: the engine's cost per component update.
void BM_ComponentUpdate(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine e;
    e.fixedDeltaTime = 1.0f;  // keep physics steps out of the measurement
    for (int i = 0; i < state.range(0); ++i) GameObject::Create("o")->AddComponent<Idle>();
    // One untimed frame first, so work that happens only on a component's first frame stays out of
    // the timing.
    e.Frame(1.0 / 60.0);
    for (auto _ : state) e.Frame(1.0 / 60.0);
    // kIsRate divides the count by the elapsed time and kInvert turns that into time per item: 100
    // frames of 10000 components in 0.01 s give 1e8 per second, so 1e-8 s, shown as 10n.
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// With 0 components the counter has no items to divide by; take the baseline from that run's frame
// time instead.
BENCHMARK(BM_ComponentUpdate)->Arg(0)->Arg(10000);

// There is no empty baseline here, so the frame's fixed cost is included, spread over the 1000
// resumes.
void BM_RoutineResume(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine e;
    e.fixedDeltaTime = 1.0f;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* t = GameObject::Create("r")->AddComponent<Ticker>();
        t->SetEnabled(false);  // only the routine runs
        t->StartRoutine(t->EveryFrame());
    }
    for (auto _ : state) e.Frame(1.0 / 60.0);
    state.counters["ns_per_resume"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Arg(1000);

void BM_ScheduledCall(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine e;
    e.fixedDeltaTime = 1.0f;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* t = GameObject::Create("s")->AddComponent<Ticker>();
        t->SetEnabled(false);
        t->InvokeRepeating("Tick", 0.0f, 0.001f);  // due every frame
    }
    for (auto _ : state) e.Frame(1.0 / 60.0);
    // Counts one call per component per frame although a 16.7 ms frame spans about 16 intervals of
    // 1 ms, so the figure holds only while the engine fires a repeating call once per frame.
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScheduledCall)->Arg(1000);

// The same with the member named by pointer: no look-up in the Methods table per call.
void BM_ScheduledCallTyped(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine e;
    e.fixedDeltaTime = 1.0f;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* t = GameObject::Create("s")->AddComponent<Ticker>();
        t->SetEnabled(false);
        t->InvokeRepeating(&Ticker::Tick, 0.0f, 0.001f);  // due every frame
    }
    for (auto _ : state) e.Frame(1.0 / 60.0);
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScheduledCallTyped)->Arg(1000);

void BM_SceneLoad(benchmark::State& state) {
    Log::SetQuiet(true);
    auto dir = std::filesystem::temp_directory_path() / ("rl-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    nlohmann::json objects = nlohmann::json::array();
    // Use a multiple of 5: 5003 would still build 1000 parents and 4000 children, yet report 5003
    // objects.
    const int n = static_cast<int>(state.range(0));
    // 5000 objects: 1000 parents with 4 children each, every object with a component.
    for (int i = 0; i < n / 5; ++i) {
        nlohmann::json children = nlohmann::json::array();
        for (int k = 0; k < 4; ++k)
            children.push_back({{"name", "c" + std::to_string(k)},
                                {"position", {k, 0, 0}},
                                {"components", {{{"type", "BenchTicker"}, {"speed", 2.5}}}}});
        objects.push_back({{"name", "p" + std::to_string(i)},
                           {"id", "p" + std::to_string(i)},
                           {"position", {i, 0, 0}},
                           {"rotation", {0, 90, 0}},
                           {"components", {{{"type", "BenchTicker"}, {"ticks", i}}}},
                           {"children", children}});
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // engine reads it.
    std::ofstream(dir / "scenes" / "Big.json") << nlohmann::json{{"objects", objects}}.dump();
    std::ofstream(dir / "scenes" / "Empty.json") << R"({"objects": []})";
    Resources::SetRoot(dir.string());
    Engine e;
    // Position in this list is the index given to LoadSceneNow: Empty is 0, Big is 1.
    e.SetBuildList({"Empty", "Big"});
    for (auto _ : state) {
        e.LoadSceneNow(1);  // parse, build, activate (and unload the previous copy)
        state.PauseTiming();
        // Replaces Big with the empty scene off the clock, so tearing down 5000 objects is not
        // timed and each timed load starts alike.
        e.LoadSceneNow(0);
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(n);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SceneLoad)->Arg(5000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
