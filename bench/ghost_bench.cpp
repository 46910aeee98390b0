// The time trial ghost's costs on the shipped race car: recording one step, posing the ghost copy for one
// step, and a whole lap hand-over (the best lap cached, the racer copied into a ghost with its own copy
// of the lap, the recording cleared) for a one-minute lap.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "replay/GhostVehicle.h"

namespace {

using Brumo::GhostVehicle;

struct Scene {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Brumo::RaceManager* rm = nullptr;
    GameObject* racer = nullptr;
    GhostVehicle* ghost = nullptr;
    Scene() {
        Log::SetQuiet(true);
        Resources::SetRoot(RAMPLINE_ASSETS);
        rm = GameObject::Create("RaceManager")->AddComponent<Brumo::RaceManager>();
        racer = engine->Instantiate(*Resources::LoadTemplate("PlayerVehicles/RaceCar"), {0, 0.5f, 0}, Quat::identity());
        racer->tag = "Player";
        ghost = racer->AddComponent<GhostVehicle>();
    }
};

constexpr int kLapSteps = 3000;  // a minute at 50 steps per second

void BM_GhostRecordStep(benchmark::State& state) {
    Scene s;
    int n = 0;
    for (auto _ : state) {
        s.ghost->Record();
        if (++n == kLapSteps) {
            s.ghost->ClearValues();  // keeps the chunks, as a new lap does
            n = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GhostRecordStep);

void BM_GhostPlaybackStep(benchmark::State& state) {
    Scene s;
    for (int i = 0; i < kLapSteps; ++i) s.ghost->Record();
    s.ghost->CacheValues(60);
    s.rm->CreateGhostVehicle(s.racer);
    GhostVehicle* copy = s.rm->activeGhostCar()->GetComponent<GhostVehicle>();
    int frame = 0;
    for (auto _ : state) {
        copy->SetVehicleStateFromReplayFrame(frame);
        frame = (frame + 1) % kLapSteps;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GhostPlaybackStep);

void BM_GhostLapHandOver(benchmark::State& state) {
    Scene s;
    Brumo::Statistics* stats = s.racer->GetComponent<Brumo::Statistics>();
    float lap = 60;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kLapSteps; ++i) s.ghost->Record();
        stats->prevLapCounter = lap;
        lap -= 0.001f;  // each lap a little faster: the cache is copied every time
        state.ResumeTiming();
        stats->CheckForBestTime();
        state.PauseTiming();
        s.engine->RunFrames(1, 1.0 / 60.0);  // the replaced ghost goes
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GhostLapHandOver)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
