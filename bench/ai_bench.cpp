// The AI driver's decisions for a field of racers in one physics step: the sensor reading and the
// navigation, fed with varied readings (the rays themselves are physics queries, measured by the
// headless race: build/rampline --headless --scene SunsetOval --race Circuit --opponents 9 --autoplay).
#include <benchmark/benchmark.h>

#include <vector>

#include "race/OpponentBrain.h"

using namespace Brumo::OpponentBrain;

namespace {

void BM_AiDecisions(benchmark::State& state) {
    const int racers = static_cast<int>(state.range(0));
    std::vector<RayHits> rays(static_cast<size_t>(racers));
    std::vector<Situation> situations(static_cast<size_t>(racers));
    for (int k = 0; k < racers; ++k) {
        rays[static_cast<size_t>(k)][static_cast<size_t>(k % kRayCount)] = {true, k % 2 == 0, k % 5 == 0};
        Situation& s = situations[static_cast<size_t>(k)];
        s.topSpeed = 170;
        s.currentSpeed = 60.0f + static_cast<float>(k);
        s.approachAngle = static_cast<float>(k % 40);
        s.spinRate = 0.1f * static_cast<float>(k % 7);
        s.targetLocal = {static_cast<float>(k % 9) - 4, 0, 20};
        s.targetRightLocal = {1, 0, 0};
        s.wanderNoise = 0.3f;
        s.throttleNoise = 0.7f;
    }
    Tuning t;
    for (auto _ : state) {
        for (int k = 0; k < racers; ++k) {
            Situation& s = situations[static_cast<size_t>(k)];
            s.avoidanceSteer = ReadSensors(rays[static_cast<size_t>(k)], 0.1f).avoidanceSteer;
            benchmark::DoNotOptimize(Navigate(t, s));
        }
    }
    state.SetItemsProcessed(state.iterations() * racers);
}
BENCHMARK(BM_AiDecisions)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
