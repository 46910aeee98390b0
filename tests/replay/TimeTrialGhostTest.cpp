// The time trial on every shipped track, in-process with physics and the AI driving: the flying start
// from the track's start point, the clocks from the first crossing of the line, the ghost from the second
// lap following the first lap's poses step by step, and a race that is the same with or without its
// ghost. And with the real binary: a later run on the same data folder races the stored best from the
// line, and a bad stored lap is kept aside.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/Prefs.h"
#include "race/PlayerControl.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/rules/TimeTrialConfig.h"
#include "replay/GhostLapFile.h"
#include "replay/GhostVehicle.h"
#include "tests/support/Rampline.h"
#include "vehicles/Vehicle.h"

namespace {

using Brumo::GhostVehicle;
using Brumo::RaceManager;
using Brumo::Statistics;

// The player's pose at every physics step, by the lap being driven (what the ghost recorder records).
class PoseProbe : public Component {
public:
    std::map<int, std::vector<Vec3>> byLap;
    template <class V> void Fields(V&) {}
    void FixedUpdate() override {
        RaceManager* rm = RaceManager::instance.get();
        Statistics* s = GetComponent<Statistics>();
        if (rm && s && rm->raceStarted()) byLap[s->lap].push_back(transform()->position());
    }
};
RL_COMPONENT(PoseProbe, "TimeTrialTestPoseProbe");

class TimeTrialTrack : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        Resources::SetRoot(RAMPLINE_ASSETS);
        std::string dir = (std::filesystem::temp_directory_path() / "rl-timetrial-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        ASSERT_TRUE(Prefs::Open(dir_ + "/prefs.db"));
        App::MutableOptions().autoplay = true;
        Prefs::SetString("RaceType", "TimeTrial");
        Prefs::SetInt("Laps", 3);
        NewEngine();
    }
    void TearDown() override {
        engine_.reset();
        App::MutableOptions().autoplay = false;
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }
    void NewEngine() {
        engine_.reset();
        engine_ = std::make_unique<Engine>();
        std::string error;
        engine_->SetBuildList(SceneLoader::ReadBuildList(error));
        ASSERT_TRUE(error.empty()) << error;
    }
    Statistics* Player() const {
        for (Statistics* s : FindObjectsOfType<Statistics>())
            if (s->IsPlayer()) return s;
        return nullptr;
    }
    void Frame() { engine_->RunFrames(1, 1.0 / 60.0); }
    std::string dir_;
    std::unique_ptr<Engine> engine_;
};

TEST_P(TimeTrialTrack, FlyingStartThenTheGhostOfTheFirstLapFromTheSecond) {
    ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf(GetParam())));
    RaceManager* rm = RaceManager::instance.get();
    ASSERT_NE(rm, nullptr);
    LogCapture log;
    int started = 0;
    Subscription sub = rm->events().started.Subscribe(nullptr, [&started](const Brumo::RaceStarted&) { ++started; });
    Frame();
    Statistics* player = Player();
    ASSERT_NE(player, nullptr);
    GameObject* start = rm->timeTrialStartPoint.get();
    ASSERT_NE(start, nullptr) << "every track has a time trial start point";
    EXPECT_LT(Vec3::Distance(player->transform()->position(), start->transform()->position()), 0.5f);
    auto* recorder = player->GetComponent<GhostVehicle>();
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(player->GetComponent<Brumo::TimeTrialConfig>(), nullptr);
    auto* probe = player->gameObject()->AddComponent<PoseProbe>();

    // The lead-in: racing, driven by the AI, with no clock running, until the line.
    int leadIn = 0;
    while (!rm->raceStarted() && leadIn < 60 * 30) {
        EXPECT_EQ(rm->_raceState, RaceManager::RaceState::Racing);
        EXPECT_EQ(player->lapTimeCounter, 0.0f);
        EXPECT_EQ(player->totalTimeCounter, 0.0f);
        EXPECT_FALSE(recorder->record);
        Frame();
        ++leadIn;
    }
    ASSERT_TRUE(rm->raceStarted()) << "the car never reached the line";
    EXPECT_TRUE(log.Contains("Race info: Auto Drive..."));
    EXPECT_TRUE(log.Contains("Time Trial Finish Line Triggered"));
    EXPECT_EQ(started, 1) << "GO! once, at the line";
    EXPECT_GT(leadIn, 60 * 3) << "the start point lies some way before the line";
    EXPECT_TRUE(recorder->record);
    EXPECT_EQ(player->lap, 1);
    // Touching the line again during the start's second starts nothing more.
    auto* config = player->GetComponent<Brumo::TimeTrialConfig>();
    ASSERT_NE(config, nullptr);
    GameObject* line = GameObject::Find("FinishLine");
    ASSERT_NE(line, nullptr);
    config->EnterTrigger(line);
    config->EnterTrigger(line);
    EXPECT_EQ(started, 1);

    // Lap 1: no ghost; the race clock counts from the line.
    int lap1Frames = 0;
    while (player->lap == 1 && lap1Frames < 60 * 200) {
        EXPECT_EQ(rm->activeGhostCar(), nullptr);
        Frame();
        ++lap1Frames;
    }
    ASSERT_EQ(player->lap, 2);
    EXPECT_NEAR(player->prevLapCounter, lap1Frames / 60.0f, 2.0f / 60.0f) << "the first lap is timed from the line";
    EXPECT_NEAR(player->totalTimeCounter, lap1Frames / 60.0f, 2.0f / 60.0f);
    EXPECT_EQ(started, 1) << "later crossings are laps, not starts";
    EXPECT_EQ(player->GetComponent<Brumo::TimeTrialConfig>(), nullptr) << "the start removed itself";

    // The recorder kept the first lap from the line: the probe's poses of lap 1, step for step.
    const std::vector<Vec3>& lap1 = probe->byLap[1];
    ASSERT_EQ(recorder->vehicleStateCache.size(), static_cast<int32_t>(lap1.size()));
    for (size_t i = 0; i < lap1.size(); i += 97) EXPECT_EQ(recorder->vehicleStateCache.State(static_cast<int32_t>(i))->Position, lap1[i]) << i;

    // Lap 2: the ghost drives lap 1 step by step, until one frame before its end.
    GameObject* ghost = rm->activeGhostCar();
    ASSERT_NE(ghost, nullptr) << "the ghost appears as the second lap begins";
    GhostVehicle* playing = ghost->GetComponent<GhostVehicle>();
    ASSERT_NE(playing, nullptr);
    int checked = 0, lastFrame = 0;
    while (rm->activeGhostCar() == ghost && playing->play && player->lap == 2) {
        const int f = playing->CurrentFrame;
        ASSERT_LT(f, static_cast<int>(lap1.size()));
        EXPECT_EQ(ghost->transform()->position(), lap1[static_cast<size_t>(f)]) << "frame " << f;
        lastFrame = f;
        ++checked;
        Frame();
    }
    EXPECT_GT(checked, 60 * 20);
    if (player->lap == 2) {
        EXPECT_GE(lastFrame, static_cast<int>(lap1.size()) - 3) << "the ghost plays the lap to its end";
    } else {
        // A second lap faster than the first ends before its ghost does: its own ghost takes over.
        EXPECT_LT(player->prevLapCounter, static_cast<float>(lap1.size()) * 0.02f + 0.1f);
        EXPECT_NE(rm->activeGhostCar(), ghost);
    }
    ASSERT_TRUE(recorder->LastShown());
    EXPECT_EQ(recorder->LastShown()->lapTime, player->bestLapCounter);
}

TEST_P(TimeTrialTrack, WithoutAutoDriveThePlayerDrivesTheLeadInAndNoClockRuns) {
    App::MutableOptions().autoplay = false;  // the player's own control, which nobody touches here
    ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf(GetParam())));
    RaceManager* rm = RaceManager::instance.get();
    rm->timeTrialAutoDrive = false;
    LogCapture log;
    for (int f = 0; f < 120; ++f) Frame();
    Statistics* player = Player();
    ASSERT_NE(player, nullptr);
    Vehicle* car = player->GetComponent<Vehicle>();
    ASSERT_NE(car, nullptr);
    EXPECT_NE(dynamic_cast<Brumo::PlayerControl*>(car->driver()), nullptr) << "the player drives to the line";
    EXPECT_TRUE(car->controllable);
    EXPECT_FALSE(log.Contains("Auto Drive..."));
    EXPECT_EQ(rm->_raceState, RaceManager::RaceState::Racing);
    EXPECT_FALSE(rm->raceStarted());
    EXPECT_EQ(player->totalTimeCounter, 0.0f);
}

TEST_P(TimeTrialTrack, TheGhostChangesNothingInTheRace) {
    auto race = [&](bool ghost) {
        NewEngine();
        EXPECT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf(GetParam())));
        RaceManager::instance->enableGhostVehicle = ghost;
        for (int f = 0; f < 60 * 150; ++f) Frame();
        Statistics* p = Player();
        EXPECT_EQ(RaceManager::instance->activeGhostCar() != nullptr, ghost);
        return std::make_tuple(p->LapsCompleted(), p->bestLapCounter, p->totalTimeCounter, p->transform()->position(),
                               p->transform()->rotation());
    };
    const auto with = race(true);
    const auto without = race(false);
    EXPECT_GE(std::get<0>(with), 2);
    EXPECT_EQ(with, without) << "the race is the same, bit for bit, with its ghost";
}

INSTANTIATE_TEST_SUITE_P(Tracks, TimeTrialTrack, ::testing::Values("SunsetOval", "CanyonLoop", "HarbourCircuit", "BenchOval"));

class StoredBestRun : public ScratchDirTest {
protected:
    StoredBestRun() : ScratchDirTest("rl-storedbest-") {}
    nlohmann::json Run(const std::string& args) {
        RamplineRun r = Rampline("--headless --autoplay --scene SunsetOval --race TimeTrial " + args + DataDir());
        EXPECT_EQ(r.code, 0) << r.out;
        nlohmann::json j = LastLine(r.out);
        EXPECT_TRUE(j.is_object()) << r.out;
        return j;
    }
    std::string LapFile() const { return Brumo::GhostLapFile::PathFor(dir_.string(), "SunsetOval"); }
};

TEST_F(StoredBestRun, ALaterRunRacesTheStoredBestFromTheLine) {
    nlohmann::json first = Run("--laps 2 --seed 3");
    ASSERT_TRUE(first["ghost"].is_object()) << first.dump();
    EXPECT_EQ(first["ghost"]["lap_time"], first["racers"][0]["best_lap"]);
    EXPECT_EQ(first["ghost"]["personal_best"], false);
    ASSERT_TRUE(std::filesystem::exists(LapFile()));

    // The same race again: the stored lap is the ghost from the line and no lap of this run beats it
    // (the race is the same, so its laps tie at best), so it is still the ghost at the end.
    nlohmann::json second = Run("--laps 2 --seed 3");
    ASSERT_TRUE(second["ghost"].is_object()) << second.dump();
    EXPECT_EQ(second["ghost"]["lap_time"], first["racers"][0]["best_lap"]);
    EXPECT_EQ(second["ghost"]["personal_best"], true);
    EXPECT_EQ(second["racers"], first["racers"]) << "the stored ghost changes nothing in the race";

    // A single lap: the ghost was there from the line (without a stored lap a one-lap run shows none
    // before the end of its lap).
    std::filesystem::remove_all(dir_);
    nlohmann::json none = Run("--laps 1 --seed 3");
    EXPECT_EQ(none["ghost"]["personal_best"], false);
    nlohmann::json fromLine = Run("--laps 1 --seed 3");
    EXPECT_EQ(fromLine["ghost"]["personal_best"], true);
}

TEST_F(StoredBestRun, ABadStoredLapIsRefusedKeptAsideAndReplaced) {
    std::filesystem::create_directories(dir_);
    {
        std::ofstream(LapFile(), std::ios::binary) << "not a lap at all";
    }
    nlohmann::json j = Run("--laps 1 --seed 3");
    EXPECT_EQ(j["ghost"]["personal_best"], false);
    EXPECT_TRUE(std::filesystem::exists(LapFile() + ".bad-1"));
    Brumo::GhostLap lap;
    std::string error;
    EXPECT_EQ(Brumo::GhostLapFile::Read(LapFile(), "SunsetOval", 20000, lap, error), Brumo::GhostLapFile::ReadResult::Read)
        << error;
    EXPECT_NEAR(lap.lapTime, j["racers"][0]["best_lap"].get<double>(), 1e-3);
}

}  // namespace
