// The replay's costs: recording one racer-step in memory (a car's and a motorbike's frame, with and
// without the chunks already there), and encoding and decoding a saved replay, with the file's size per
// racer and simulated second as counters. The saved race is a real one: a shipped track with physics and
// the AI drivers, every vehicle's applied controls and root pose taken at every physics step.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/Prefs.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayManager.h"
#include "replay/ReplayRecording.h"
#include "replay/SavedReplays.h"
#include "platform/physics/Rigidbody.h"
#include "race/Statistics.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Vehicle.h"

namespace {

using Brumo::ReplayRecording;
using Brumo::SavedReplay;
using Brumo::VehicleState;

// Takes every vehicle's controls and pose at every physics step.
class Sampler : public Component {
public:
    SavedReplay* out = nullptr;
    std::map<const Vehicle*, size_t> slot;
    void FixedUpdate() override {
        // Racers keep the slot they were first seen in.
        for (const Vehicle* v : FindObjectsOfType<Vehicle>()) {
            auto [it, added] = slot.emplace(v, out->racers.size());
            if (added) {
                Brumo::SavedRacer r;
                r.vehicle = dynamic_cast<const Brumo::Motorbike_Controller*>(v) ? "PlayerVehicles/Scrambler" : "PlayerVehicles/RaceCar";
                r.gridSlot = static_cast<int32_t>(out->racers.size()) + 1;
                out->racers.push_back(r);
            }
            Brumo::SavedRacer& r = out->racers[it->second];
            r.controls.push_back(v->controls());
            r.poses.push_back({v->transform()->position(), v->transform()->rotation()});
        }
    }
};

// A race on a shipped track, `seconds` long, with the player's car driven by the autopilot.
SavedReplay RecordRace(const char* track, const char* playerVehicle, int opponents, int seconds) {
    Log::SetQuiet(true);
    Resources::SetRoot(RAMPLINE_ASSETS);
    std::string dir = (std::filesystem::temp_directory_path() / "rl-replay-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return {};
    Prefs::Open(dir + "/prefs.db");
    Prefs::SetString("RaceType", "Circuit");
    Prefs::SetString("PlayerVehicle", playerVehicle);
    Prefs::SetInt("Opponents", opponents);
    Prefs::SetInt("Laps", 20);
    App::MutableOptions().autoplay = true;
    SavedReplay replay;
    replay.track = track;
    replay.opponents = opponents;
    {
        Engine engine;
        std::string error;
        engine.SetBuildList(SceneLoader::ReadBuildList(error));
        if (engine.LoadSceneNow(engine.BuildIndexOf(track))) {
            GameObject::Create("ReplaySampler")->AddComponent<Sampler>()->out = &replay;
            engine.RunFrames(seconds * 60, 1.0 / 60.0);
        }
    }
    App::MutableOptions().autoplay = false;
    Prefs::Close();
    std::filesystem::remove_all(dir);
    // A racer seen late (a respawn) would be shorter: keep every racer to the common length.
    size_t steps = SIZE_MAX;
    for (auto& r : replay.racers) steps = std::min(steps, r.controls.size());
    for (auto& r : replay.racers) r.controls.resize(steps), r.poses.resize(steps);
    return replay;
}

const SavedReplay& CarRace() {
    static const SavedReplay race = RecordRace("HarbourCircuit", "RaceCar", 7, 120);
    return race;
}
const SavedReplay& BikeRace() {
    static const SavedReplay race = RecordRace("SunsetOval", "Scrambler", 3, 120);
    return race;
}

int64_t RacerSteps(const SavedReplay& r) {
    int64_t n = 0;
    for (const auto& racer : r.racers) n += static_cast<int64_t>(racer.poses.size());
    return n;
}

// One physics step of 10 racers into a recording whose chunks exist (steady state of a long race)...
void BM_RecordStep(benchmark::State& state) {
    const bool bike = state.range(0) != 0;
    ReplayRecording rec(50 * 60 * 30);
    for (int k = 0; k < 10; ++k) rec.AddRacer(bike);
    VehicleState s({1, 2, 3}, Quat::identity(), {4, 5, 6}, {0.1f, 0.2f, 0.3f}, 1, 0, 0, 0.25f);
    const Brumo::MotorbikeChassisState chassis(Quat(0, 0, 0.1f, 0.995f));
    int64_t steps = 0;
    for (auto _ : state) {
        if (rec.TotalFrames() == rec.maxFrames()) rec.Clear();  // keeps the chunks
        s.Position.x += 0.01f;
        for (int k = 0; k < 10; ++k) rec.Record(k, s, chassis);
        benchmark::ClobberMemory();
        steps += 10;
    }
    state.SetItemsProcessed(steps);
    state.counters["bytes/racer-step"] = bike ? sizeof(Brumo::MotorbikeFrame) : sizeof(VehicleState);
}
BENCHMARK(BM_RecordStep)->Arg(0)->Arg(1)->ArgName("motorbike");

// ...and the same from an empty recording, chunks allocated as they fill (a race's first minutes).
void BM_RecordStepAllocating(benchmark::State& state) {
    VehicleState s({1, 2, 3}, Quat::identity(), {4, 5, 6}, {0.1f, 0.2f, 0.3f}, 1, 0, 0, 0.25f);
    int64_t steps = 0;
    for (auto _ : state) {
        ReplayRecording rec(50 * 60);
        for (int k = 0; k < 10; ++k) rec.AddRacer(false);
        for (int i = 0; i < 50 * 60; ++i)
            for (int k = 0; k < 10; ++k) rec.Record(k, s);
        benchmark::DoNotOptimize(rec.TotalFrames());
        steps += 10 * 50 * 60;
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_RecordStepAllocating)->Unit(benchmark::kMillisecond);

void FileCounters(benchmark::State& state, const SavedReplay& race, size_t bytes) {
    const double racerSeconds = static_cast<double>(RacerSteps(race)) / 50.0;
    state.counters["racers"] = static_cast<double>(race.racers.size());
    state.counters["seconds"] = race.racers.empty() ? 0 : static_cast<double>(race.racers[0].poses.size()) / 50.0;
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["bytes/racer-second"] = static_cast<double>(bytes) / racerSeconds;
    // What a 10-racer, 10-minute race would take at this rate.
    state.counters["10x10min_bytes"] = static_cast<double>(bytes) / racerSeconds * 6000.0;
}

void BM_Encode(benchmark::State& state) {
    const SavedReplay& race = state.range(0) ? BikeRace() : CarRace();
    std::string bytes, error;
    for (auto _ : state) {
        Brumo::ReplayFile::Encode(race, bytes, error);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * RacerSteps(race));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    FileCounters(state, race, bytes.size());
    // The poses' share: the same race with every control held at rest costs (almost) only its poses.
    SavedReplay still = race;
    for (auto& r : still.racers)
        for (auto& c : r.controls) c = {};
    Brumo::ReplayFile::Encode(still, bytes, error);
    state.counters["pose_bytes/racer-second"] = static_cast<double>(bytes.size()) / (static_cast<double>(RacerSteps(race)) / 50.0);
}
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->ArgName("motorbike_race")->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state) {
    const SavedReplay& race = state.range(0) ? BikeRace() : CarRace();
    std::string bytes, error;
    Brumo::ReplayFile::Encode(race, bytes, error);
    SavedReplay back;
    for (auto _ : state) {
        Brumo::ReplayFile::Decode(bytes, "bench", back, error);
        benchmark::DoNotOptimize(back.racers.data());
    }
    state.SetItemsProcessed(state.iterations() * RacerSteps(race));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    FileCounters(state, race, bytes.size());
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->ArgName("motorbike_race")->Unit(benchmark::kMillisecond);

// The race as the game saves it: the player's controls exact (racer 0 here), the AI racers' not stored,
// since a re-simulation lets their brains drive them again. What a saved file costs on disk.
SavedReplay AsSaved(const SavedReplay& race) {
    SavedReplay saved = race;
    for (size_t k = 0; k < saved.racers.size(); ++k) {
        Brumo::SavedRacer& r = saved.racers[k];
        r.player = k == 0;
        r.aiDriven = true;
        r.controlsStored = k == 0;
        if (!r.controlsStored) r.controls.clear();
    }
    return saved;
}

void BM_EncodeAsSaved(benchmark::State& state) {
    const SavedReplay race = AsSaved(state.range(0) ? BikeRace() : CarRace());
    std::string bytes, error;
    for (auto _ : state) {
        Brumo::ReplayFile::Encode(race, bytes, error);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * RacerSteps(race));
    FileCounters(state, race, bytes.size());
}
BENCHMARK(BM_EncodeAsSaved)->Arg(0)->Arg(1)->ArgName("motorbike_race")->Unit(benchmark::kMillisecond);

// The replay manager's own step while recording: 10 racers' pose, velocities and controls taken from the
// scene into the recording.
void BM_ManagerRecordStep(benchmark::State& state) {
    Engine engine;
    auto* replay = engine.CreateObject("Replay")->AddComponent<Brumo::ReplayManager>();
    std::vector<Brumo::Statistics*> racers;
    for (int k = 0; k < 10; ++k) {
        GameObject* go = engine.CreateObject("Racer");
        go->AddComponent<Rigidbody>()->useGravity = false;
        racers.push_back(go->AddComponent<Brumo::Statistics>());
    }
    replay->GetRacersAndStartRecording(racers);
    int64_t steps = 0;
    for (auto _ : state) {
        if (replay->GetTotalFrames() >= replay->recording().maxFrames() - 1) {
            state.PauseTiming();
            replay->GetRacersAndStartRecording(racers);
            state.ResumeTiming();
        }
        replay->Record();
        steps += 10;
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_ManagerRecordStep);

// Verification's own work per racer-step: a re-simulated pose against the one read from the file.
void BM_VerifyStep(benchmark::State& state) {
    const SavedReplay& race = CarRace();
    std::string bytes, error;
    Brumo::ReplayFile::Encode(race, bytes, error);
    SavedReplay stored;
    Brumo::ReplayFile::Decode(bytes, "bench", stored, error);
    int64_t checked = 0, matched = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < race.racers.size(); ++k) {
            const auto& live = race.racers[k].poses;
            const auto& kept = stored.racers[k].poses;
            for (size_t i = 0; i < live.size(); ++i)
                matched += Brumo::ReplayFilePlayer::Matches(kept[i], live[i].position, live[i].rotation);
            checked += static_cast<int64_t>(live.size());
        }
    }
    state.SetItemsProcessed(checked);
    state.counters["all_matched"] = matched == checked ? 1 : 0;
}
BENCHMARK(BM_VerifyStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
