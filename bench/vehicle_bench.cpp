// One fixed step (Engine::Frame(0.02): every vehicle's FixedUpdate, its wheels' frame work and the physics
// step) with 1 and 10 vehicles circling on flat ground under the car autopilot: the car-physics package's
// car (PlayerCar, the route-autopilot car the races drove before the framework's vehicles), the
// framework's car (Car_Controller, the Apex) and motorbike (Motorbike_Controller, the Viper). The race
// components the templates carry are switched off, so that only the vehicle and its driver are measured.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "race/ProgressTracker.h"
#include "race/OpponentControl.h"
#include "race/Statistics.h"
#include "vehicles/CarAutopilot.h"
#include "vehicles/Vehicle.h"

namespace {

class VehicleScene {
public:
    VehicleScene(const std::string& templ, int count) {
        Log::SetQuiet(true);
        Resources::SetRoot(RAMPLINE_ASSETS);
        engine_ = std::make_unique<Engine>();
        GameObject* ground = GameObject::Create("Ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {900, 1, 900};
        ground->GetComponent<BoxCollider>()->Refresh();
        const Template* t = Resources::LoadTemplate("PlayerVehicles/" + templ);
        std::vector<GameObject*> vehicles;
        for (int i = 0; i < count; ++i) {
            Vec3 c{60.0f * static_cast<float>(i % 4) - 90.0f, 0.05f, 60.0f * static_cast<float>(i / 4) - 90.0f};
            GameObject* go = engine_->Instantiate(*t, c, Quat::identity());
            vehicles.push_back(go);
        }
        engine_->Frame(0.02);  // starts
        for (size_t i = 0; i < vehicles.size(); ++i) {
            GameObject* go = vehicles[i];
            if (auto* s = go->GetComponent<Brumo::Statistics>()) s->SetEnabled(false);
            if (auto* p = go->GetComponent<Brumo::ProgressTracker>()) p->SetEnabled(false);
            if (auto* ai = go->GetComponent<Brumo::OpponentControl>()) ai->SetEnabled(false);
            CarAutopilot* pilot = go->GetComponent<CarAutopilot>();
            if (!pilot) pilot = go->AddComponent<CarAutopilot>();
            pilot->nextTarget = nullptr;
            Vec3 c = go->transform()->position();
            pilot->targets = {c + Vec3{0, 0, 25}, c + Vec3{25, 0, 25}, c + Vec3{25, 0, 0}, c};
            pilot->loop = true;
            pilot->targetSpeed = 60;
            pilot->SetEnabled(false);
            pilot->SetEnabled(true);
            if (auto* v = go->GetComponent<Vehicle>()) v->controllable = true;
        }
        for (int f = 0; f < 150; ++f) engine_->Frame(0.02);  // under way
    }
    void Step() { engine_->Frame(0.02); }

private:
    std::unique_ptr<Engine> engine_;
};

void Run(benchmark::State& state, const char* templ) {
    VehicleScene scene(templ, static_cast<int>(state.range(0)));
    for (auto _ : state) scene.Step();
    state.counters["per_vehicle_us"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

void BM_PlayerCarStep(benchmark::State& s) { Run(s, "Rampster"); }
void BM_CarControllerStep(benchmark::State& s) { Run(s, "Apex"); }
void BM_MotorbikeControllerStep(benchmark::State& s) { Run(s, "Viper"); }
BENCHMARK(BM_PlayerCarStep)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarControllerStep)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MotorbikeControllerStep)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
