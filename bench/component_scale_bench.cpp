// What loading and updating cost as the number of components grows, from 1 000 to 200 000: a template
// whose one child object is repeated, each copy with two components (one refers to the root by name), built from its text, activated and
// then run for frames. The time per component should stay flat across the range (linear cost).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Registry.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

namespace {

class ScaleTicker : public Component {
public:
    int ticks = 0;
    float speed = 1.0f;
    Ref<GameObject> target;
    template <class V> void Fields(V& v) {
        v("ticks", ticks);
        v("speed", speed);
        v("target", target);
    }
    void Update() override { ticks += 1; }
};
RL_COMPONENT(ScaleTicker, "BenchScaleTicker");

// A template with `components` components: (components / 2) children with two each.
std::string TemplateText(int64_t components) {
    std::string text = R"({"name": "Root", "children": [)";
    const std::string child =
        R"({"name": "Copy", "components": [{"type": "BenchScaleTicker", "speed": 2, "target": "Root"}, {"type": "BenchScaleTicker"}]})";
    for (int64_t i = 0; i < components / 2; ++i) text += (i == 0 ? "" : ",") + child;
    return text + "]}";
}

void PerComponent(benchmark::State& state) {
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Parse, build, activate, then destroy at the end of a frame.
void BM_LoadComponents(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine e;
    e.fixedDeltaTime = 1.0f;
    const std::string text = TemplateText(state.range(0));
    for (auto _ : state) {
        std::string error;
        std::unique_ptr<Template> t = Resources::ParseTemplate(text, "Bench/Scale", "bench", error);
        GameObject* root = t ? SceneLoader::BuildTemplate(*t, nullptr, error) : nullptr;
        if (!root) {
            state.SkipWithError(error.c_str());
            return;
        }
        e.ActivateStaged({root}, 0);
        state.PauseTiming();
        e.Destroy(root);
        e.Frame(1.0 / 60.0);
        state.ResumeTiming();
    }
    PerComponent(state);
}
BENCHMARK(BM_LoadComponents)->Arg(1000)->Arg(10000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// One frame with every component updating.
void BM_UpdateComponents(benchmark::State& state) {
    Log::SetQuiet(true);
    Engine e;
    e.fixedDeltaTime = 1.0f;
    std::string error;
    std::unique_ptr<Template> t = Resources::ParseTemplate(TemplateText(state.range(0)), "Bench/Scale", "bench", error);
    GameObject* root = t ? SceneLoader::BuildTemplate(*t, nullptr, error) : nullptr;
    if (!root) {
        state.SkipWithError(error.c_str());
        return;
    }
    e.ActivateStaged({root}, 0);
    e.Frame(1.0 / 60.0);
    for (auto _ : state) e.Frame(1.0 / 60.0);
    PerComponent(state);
}
BENCHMARK(BM_UpdateComponents)->Arg(1000)->Arg(10000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
