// Costs of the media platform's per-frame CPU work with the null backends (what a headless run pays, and
// the part of a windowed frame before the GPU): gathering a scene for the cameras, laying out and
// hit-testing a canvas, sampling input, advancing audio sources.
#include <benchmark/benchmark.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace {
struct Quiet {
    Quiet() {
        Log::SetQuiet(true);
        Resources::SetRoot(RAMPLINE_ASSETS);
    }
} quiet;

// A backend that claims pixels and draws nothing: the CPU side of a windowed frame without a GPU.
class PixelsWithoutScreen : public RenderBackend {
public:
    bool hasPixels() const override { return true; }
};

// N boxes on a grid, half of them in view of one camera: with the null backend (a headless frame, which
// prepares nothing for drawing) and with a backend that has pixels (a windowed frame up to the GPU).
void BM_RenderGather(benchmark::State& state) {
    Engine engine;
    GameObject* cam = GameObject::Create("Cam");
    cam->AddComponent<Camera>();
    int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject* g = GameObject::Create("Box");
        g->transform()->SetPosition({static_cast<float>(i % 40) * 3 - 60, 0, static_cast<float>(i / 40) * 3 + 10});
        g->AddComponent<MeshRenderer>();
    }
    RenderSystem* rs = RenderSystem::Get();
    if (state.range(1)) rs->SetBackend(std::make_unique<PixelsWithoutScreen>());
    for (auto _ : state) rs->Render();
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["drawn"] = rs->stats().drawItems;
}
BENCHMARK(BM_RenderGather)->ArgNames({"boxes", "pixels"})->ArgsProduct({{100, 1000}, {0, 1}});

// A HUD of N elements: one UI pass (layout, hover and press of one pointer) per iteration.
void BM_UiFrame(benchmark::State& state) {
    Engine engine;
    InputSystem::Get();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject* g = GameObject::Create("E", canvas->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchoredPosition = {static_cast<float>(i % 10) * 60 - 300, static_cast<float>(i / 10) * 40 - 200};
        rt->sizeDelta = {50, 30};
        g->AddComponent<Image>();
    }
    Input::Script().BeginTouch(0, {640, 360});
    EventSystem* es = EventSystem::Get();
    for (auto _ : state) es->FrameStart();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UiFrame)->Arg(20)->Arg(200);

// One input sample with the game's bindings while keys and a touch are held.
void BM_InputSample(benchmark::State& state) {
    Engine engine;
    InputSystem* in = InputSystem::Get();
    Input::Script().PressKey(KeyCode::UpArrow);
    Input::Script().BeginTouch(0, {100, 100});
    for (auto _ : state) {
        in->FrameStart();
        benchmark::DoNotOptimize(Input::GetAxis("Vertical"));
    }
}
BENCHMARK(BM_InputSample);

// N looping sources advanced and handed to the (null) backend once a frame.
void BM_AudioFrame(benchmark::State& state) {
    Engine engine;
    int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* s = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        s->loop = true;
        s->SetClip("engine");
        s->Play();
    }
    AudioSystem* audio = AudioSystem::Get();
    engine.Frame(1.0 / 60);
    for (auto _ : state) audio->Render();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AudioFrame)->Arg(10)->Arg(100);
}  // namespace

BENCHMARK_MAIN();
