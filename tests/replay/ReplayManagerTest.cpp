// The replay manager: recording every racer each step, playback speeds, pause, the loop at the end with
// its fade, bodies kinematic away from normal speed, the recording cap; and a real race on a shipped track
// recorded and played back with every racer at its recorded pose at every step.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "replay/ReplayManager.h"
#include "replay/SavedReplays.h"
#include "vehicles/Skidmark.h"
#include "vehicles/Vehicle.h"

namespace {

using Brumo::ReplayManager;
using Brumo::Statistics;
using State = ReplayManager::ReplayState;

Vec3 PoseAt(int racer, int step) { return {static_cast<float>(step), static_cast<float>(racer), 0.5f * static_cast<float>(step)}; }

// A replay manager with `racers` plain racers (a Statistics and a body each, no race around them), each
// moved by hand to PoseAt(racer, step) and recorded for `steps` steps.
class ReplayFixture : public ::testing::Test {
protected:
    void Record(int racers, int steps) {
        replay_ = engine_.CreateObject("Replay")->AddComponent<ReplayManager>();
        std::vector<Statistics*> stats;
        for (int k = 0; k < racers; ++k) {
            GameObject* go = engine_.CreateObject("Racer" + std::to_string(k));
            go->AddComponent<Rigidbody>()->useGravity = false;
            stats.push_back(go->AddComponent<Statistics>());
            objects_.push_back(go);
        }
        replay_->GetRacersAndStartRecording(stats);
        for (int i = 0; i < steps; ++i) {
            for (int k = 0; k < racers; ++k) objects_[static_cast<size_t>(k)]->transform()->SetPosition(PoseAt(k, i));
            replay_->Record();
        }
        replay_->StopRecording();
    }
    // Starts the playback and takes its first step, which lands on frame 2 and drops to normal speed.
    void Play() {
        replay_->ViewReplay();
        replay_->Playback();
        ASSERT_EQ(replay_->CurrentFrame, 2);
        ASSERT_EQ(replay_->PlaybackSpeed, 1);
    }
    Vec3 At(int racer) const { return objects_[static_cast<size_t>(racer)]->transform()->position(); }

    Engine engine_;
    ReplayManager* replay_ = nullptr;
    std::vector<GameObject*> objects_;
};

TEST_F(ReplayFixture, RecordsEveryRacerEveryStepAndStopsOnlyWhileRecording) {
    Record(3, 40);
    EXPECT_EQ(replay_->replayState, State::NONE);
    EXPECT_EQ(replay_->TotalFrames, 40);
    for (int k = 0; k < 3; ++k) {
        const Brumo::RacerFrames* f = replay_->recording().racer(k);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->size(), 40);
        EXPECT_EQ(f->State(17)->Position, PoseAt(k, 17));
    }
    replay_->ViewReplay();
    ASSERT_EQ(replay_->replayState, State::Playing);
    replay_->StopRecording();  // a late finish event must not end a playback or change its length
    EXPECT_EQ(replay_->replayState, State::Playing);
    EXPECT_EQ(replay_->TotalFrames, 40);
}

TEST_F(ReplayFixture, NothingRecordedPlaysNothing) {
    Record(2, 0);
    replay_->ViewReplay();
    EXPECT_EQ(replay_->replayState, State::NONE);
}

TEST_F(ReplayFixture, FirstStepLandsOnFrameTwoAtNormalSpeedThenOneFrameAStep) {
    Record(2, 50);
    ASSERT_EQ(replay_->PlaybackSpeed, 2);
    replay_->ViewReplay();
    replay_->Playback();
    EXPECT_EQ(replay_->CurrentFrame, 2);
    EXPECT_EQ(replay_->PlaybackSpeed, 1);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(At(k), PoseAt(k, 2));
    replay_->Playback();
    EXPECT_EQ(replay_->CurrentFrame, 3);
    EXPECT_FLOAT_EQ(replay_->ReplayPercent, 3.0f / 50.0f);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(At(k), PoseAt(k, 3));
}

// Speed buttons pressed in order from normal speed: the speed after each press, and the frame a step at
// that speed lands on (from frame 10).
TEST_F(ReplayFixture, SpeedButtonsStepTheSpeedAndTheSameButtonTwiceGoesBackToNormal) {
    struct Case {
        std::vector<int> presses;
        int speed;
        int frameAfterOneStep;
    };
    const Case cases[] = {
        {{2}, 2, 12},
        {{2, 2}, 1, 11},
        {{4}, 4, 14},
        {{2, 4}, 4, 14},
        {{4, 4, 4}, 4, 14},
        {{0}, 0, 10},
        {{-3}, 0, 10},      // no rewind: a negative speed holds the frame
        {{-3, -1}, 1, 11},  // held, then "held" again: back to normal
        {{1}, 1, 11},
    };
    for (const Case& c : cases) {
        engine_.timeScale = 1;
        objects_.clear();
        Record(1, 100);
        Play();
        replay_->CurrentFrame = 9;
        replay_->Playback();
        ASSERT_EQ(replay_->CurrentFrame, 10);
        ASSERT_EQ(replay_->PlaybackSpeed, 1);
        std::string presses;
        for (int p : c.presses) {
            replay_->AdjustPlaybackSpeed(p);
            presses += std::to_string(p) + " ";
        }
        EXPECT_EQ(replay_->PlaybackSpeed, c.speed) << presses;
        replay_->Playback();
        EXPECT_EQ(replay_->CurrentFrame, c.frameAfterOneStep) << presses;
        EXPECT_EQ(At(0), PoseAt(0, c.frameAfterOneStep)) << presses;
    }
}

TEST_F(ReplayFixture, PauseStopsTheReplayAndTheClockAndResumesAtNormalSpeed) {
    Record(1, 100);
    Play();
    replay_->CurrentFrame = 20;
    replay_->AdjustPlaybackSpeed(4);
    replay_->Playback();
    ASSERT_EQ(replay_->CurrentFrame, 24);

    replay_->PauseReplay();
    EXPECT_EQ(replay_->PlaybackSpeed, 0);
    EXPECT_EQ(engine_.timeScale, 0.0f);
    replay_->Playback();
    EXPECT_EQ(replay_->CurrentFrame, 24);
    EXPECT_EQ(At(0), PoseAt(0, 24));
    // The paused game clock runs no physics steps.
    const uint64_t steps = engine_.fixedStepCount();
    engine_.RunFrames(30, 1.0 / 60.0);
    EXPECT_EQ(engine_.fixedStepCount(), steps);
    EXPECT_EQ(replay_->CurrentFrame, 24);

    replay_->PauseReplay();
    EXPECT_EQ(replay_->PlaybackSpeed, 1);
    EXPECT_EQ(engine_.timeScale, 1.0f);
    replay_->Playback();
    EXPECT_EQ(replay_->CurrentFrame, 25);

    // A speed button while paused starts the clock again at that speed.
    replay_->PauseReplay();
    replay_->AdjustPlaybackSpeed(2);
    EXPECT_EQ(replay_->PlaybackSpeed, 2);
    EXPECT_EQ(engine_.timeScale, 1.0f);
}

TEST_F(ReplayFixture, TheEndLoopsToTheFirstFrameWithAFadeAndCleanSkidmarks) {
    Record(2, 30);
    GameObject* road = engine_.CreateObject("Skidmarks");
    Brumo::Skidmark* marks = road->AddComponent<Brumo::Skidmark>();
    std::vector<float> fades;
    Subscription sub = replay_->events().looped.Subscribe(replay_, [&](const Brumo::ReplayLooped& e) { fades.push_back(e.fadeSpeed); });

    Play();
    replay_->CurrentFrame = 27;
    replay_->Playback();
    replay_->Playback();
    EXPECT_EQ(replay_->CurrentFrame, 29);
    EXPECT_EQ(At(1), PoseAt(1, 29)) << "the last frame is played";
    EXPECT_TRUE(fades.empty());
    const int before = marks->AddSkidMark({0, 0, 0}, {0, 1, 0}, 1, -1);
    ASSERT_GE(before, 0);
    // The step after the last frame is the first of the next pass.
    replay_->Playback();
    EXPECT_EQ(replay_->CurrentFrame, 0);
    EXPECT_EQ(fades, std::vector<float>{ReplayManager::kLoopFadeSpeed});
    for (int k = 0; k < 2; ++k) EXPECT_EQ(At(k), PoseAt(k, 0)) << "every racer restarts, not only the first";
    // A section laid after the clear starts a new trail: none continues from a section of the last pass.
    const int after = marks->AddSkidMark({3, 0, 0}, {0, 1, 0}, 1, before);
    ASSERT_GE(after, 0);
    EXPECT_EQ(marks->section(after).LastIndex, -1);

    // Fast forward past the end loops too, and the new pass starts at normal speed again.
    replay_->CurrentFrame = 27;
    replay_->AdjustPlaybackSpeed(4);
    replay_->Playback();
    EXPECT_EQ(replay_->CurrentFrame, 0);
    EXPECT_EQ(fades.size(), 2u);
    replay_->Playback();
    EXPECT_EQ(replay_->PlaybackSpeed, 1);
    EXPECT_EQ(replay_->CurrentFrame, 1);
}

TEST_F(ReplayFixture, BodiesAreKinematicAwayFromNormalSpeedAndSimulatedAtIt) {
    Record(2, 100);
    Rigidbody* body = objects_[1]->GetComponent<Rigidbody>();
    Play();
    EXPECT_FALSE(body->isKinematic);
    replay_->AdjustPlaybackSpeed(2);
    replay_->Playback();
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(At(1), PoseAt(1, replay_->CurrentFrame));
    replay_->AdjustPlaybackSpeed(2);
    replay_->Playback();
    EXPECT_FALSE(body->isKinematic);
}

TEST_F(ReplayFixture, ARecordingPastItsCapIsCutSaysSoAndStaysPlayable) {
    replay_ = engine_.CreateObject("Replay")->AddComponent<ReplayManager>();
    replay_->maxRecordingSeconds = 1.0f;  // 50 steps of 0.02 s
    GameObject* go = engine_.CreateObject("Racer");
    replay_->GetRacersAndStartRecording({go->AddComponent<Statistics>()});
    objects_.push_back(go);
    for (int i = 0; i < 80; ++i) {
        go->transform()->SetPosition(PoseAt(0, i));
        replay_->Record();
    }
    EXPECT_TRUE(replay_->cut());
    EXPECT_EQ(engine_.report().value("replay_cut", false), true);
    replay_->StopRecording();
    EXPECT_EQ(replay_->TotalFrames, 50);
    Play();
    replay_->CurrentFrame = 48;
    replay_->Playback();
    EXPECT_EQ(At(0), PoseAt(0, 49)) << "the last kept step, not a later one";
}

// A short race on a shipped track with physics and the AI, recorded as it runs and played back at normal
// speed: at each physics step of the playback, before the physics moves anything, every racer stands at the
// pose recorded for the frame being played.
class PoseProbe : public EngineSystem {
public:
    ReplayManager* replay = nullptr;
    int steps = 0, mismatches = 0, controlMismatches = 0;
    std::string first;
    // Each racer's controls as its vehicle applied them, step by step, while the race records.
    std::vector<std::vector<VehicleControls>> applied;
    void PhysicsStep(float) override {
        if (replay && replay->replayState == State::Recording) {
            applied.resize(replay->racers().size());
            for (size_t k = 0; k < replay->racers().size(); ++k)
                if (Vehicle* v = replay->racers()[k].vehicle.get()) applied[k].push_back(v->controls());
            return;
        }
        if (!replay || replay->replayState != State::Playing) return;
        ++steps;
        for (size_t k = 0; k < replay->racers().size(); ++k) {
            GameObject* go = replay->racers()[k].racer.get();
            const Brumo::VehicleState* s = replay->recording().racer(static_cast<int32_t>(k))->State(replay->CurrentFrame);
            if (!go || !s) continue;
            const Vec3 p = go->transform()->position();
            const Quat q = go->transform()->rotation();
            // The vehicle drives with the frame's controls, so its wheels, lights and sound follow them.
            if (Vehicle* v = replay->racers()[k].vehicle.get()) {
                const VehicleControls& c = v->controls();
                if (c.throttle != s->Throttle || c.brake != s->Brake || c.steering != s->Steer || c.handbrake != s->Handbrake)
                    ++controlMismatches;
            }
            const float dot = std::abs(q.x * s->Rotation.x + q.y * s->Rotation.y + q.z * s->Rotation.z + q.w * s->Rotation.w);
            if (p == s->Position && dot > 1 - 1e-6f) continue;
            if (mismatches++ == 0)
                first = "racer " + std::to_string(k) + " frame " + std::to_string(replay->CurrentFrame) + ": at (" +
                        std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "), recorded (" +
                        std::to_string(s->Position.x) + ", " + std::to_string(s->Position.y) + ", " + std::to_string(s->Position.z) + ")";
        }
    }
};

TEST(ReplayTrackRace, PlaybackAtNormalSpeedPutsEveryRacerAtItsRecordedPoseAtEveryStep) {
    Resources::SetRoot(RAMPLINE_ASSETS);
    std::string dir = (std::filesystem::temp_directory_path() / "rl-replay-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    ASSERT_TRUE(Prefs::Open(dir + "/prefs.db"));
    App::MutableOptions().autoplay = true;
    {
        Engine engine;
        PoseProbe* probe = engine.AddSystem<PoseProbe>();  // before the physics, which is added with the scene
        std::string error;
        engine.SetBuildList(SceneLoader::ReadBuildList(error));
        Prefs::SetString("RaceType", "Circuit");
        Prefs::SetInt("Opponents", 3);
        Prefs::SetInt("Laps", 1);
        ASSERT_TRUE(engine.LoadSceneNow(engine.BuildIndexOf("SunsetOval")));
        auto* race = Brumo::RaceManager::instance.get();
        ASSERT_NE(race, nullptr);
        ReplayManager* replay = ReplayManager::instance.get();
        ASSERT_NE(replay, nullptr) << "every race gets a replay manager";
        // The steps from "GO!" to the player's finish, counted by the race's own events; and whether an
        // opponent finished first, which must not end the recording.
        probe->replay = replay;
        uint64_t goStep = 0, playerFinishStep = 0;
        int opponentsBefore = 0;
        Subscription go = race->events().started.Subscribe(race, [&](const Brumo::RaceStarted&) { goStep = engine.fixedStepCount(); });
        Subscription fin = race->events().finished.Subscribe(race, [&](const Brumo::RacerFinished& e) {
            if (e.racer->IsPlayer()) playerFinishStep = engine.fixedStepCount();
            else if (playerFinishStep == 0) ++opponentsBefore;
        });
        for (int f = 0; f < 60 * 180 && !race->raceCompleted(); ++f) engine.RunFrames(1, 1.0 / 60.0);
        ASSERT_TRUE(race->raceCompleted());
        EXPECT_GT(opponentsBefore, 0) << "the case of an opponent finishing first is not exercised";
        EXPECT_NEAR(static_cast<double>(replay->TotalFrames), static_cast<double>(playerFinishStep - goStep), 1.0)
            << "the recording runs from GO! to the player's finish";
        EXPECT_EQ(replay->replayState, State::NONE) << "the player's finish stops the recording";
        ASSERT_EQ(replay->racers().size(), 4u);
        const int total = replay->TotalFrames;
        ASSERT_GT(total, 1000);
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(replay->recording().racer(static_cast<int32_t>(k))->size(), total);

        // A frame holds the controls the vehicle applied in the step before it was taken.
        for (size_t k = 0; k < 4; ++k) {
            const Brumo::RacerFrames* frames = replay->recording().racer(static_cast<int32_t>(k));
            ASSERT_GE(probe->applied[k].size(), static_cast<size_t>(total - 1));
            int differ = 0;
            for (int i = 1; i < total; ++i) {
                const Brumo::VehicleState* f = frames->State(i);
                const VehicleControls& c = probe->applied[k][static_cast<size_t>(i - 1)];
                differ += f->Throttle != c.throttle || f->Brake != c.brake || f->Steer != c.steering || f->Handbrake != c.handbrake;
            }
            EXPECT_EQ(differ, 0) << "racer " << k << ": frames whose controls are not the vehicle's";
        }
        replay->ViewReplay();
        EXPECT_EQ(race->_raceState, Brumo::RaceManager::RaceState::Replay);
        for (int f = 0; f < total * 3 && probe->steps < total + 50; ++f) engine.RunFrames(1, 1.0 / 60.0);
        EXPECT_GE(probe->steps, total + 50) << "the replay plays through its end into the next pass";
        EXPECT_EQ(probe->mismatches, 0) << probe->first;
        EXPECT_EQ(probe->controlMismatches, 0) << "racer-steps driven with other controls than the frame's";

        replay->ExitReplay();
        EXPECT_EQ(race->_raceState, Brumo::RaceManager::RaceState::Complete);
        EXPECT_EQ(replay->replayState, State::Playing) << "the racers replay on behind the results";
    }
    App::MutableOptions().autoplay = false;
    Prefs::Close();
    std::filesystem::remove_all(dir);
}

// autoStartReplay: three seconds after the finish the replay plays by itself behind the results panel,
// under the cinematic camera; and "SAVE REPLAY" writes the race into the data folder.
TEST(ReplayTrackRace, TheAutomaticReplayPlaysBehindTheResultsAndTheRaceSavesIntoTheDataFolder) {
    Resources::SetRoot(RAMPLINE_ASSETS);
    std::string dir = (std::filesystem::temp_directory_path() / "rl-replay-auto-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    ASSERT_TRUE(Prefs::Open(dir + "/prefs.db"));
    App::MutableOptions().autoplay = true;
    App::MutableOptions().dataDir = dir;
    {
        Engine engine;
        std::string error;
        engine.SetBuildList(SceneLoader::ReadBuildList(error));
        Prefs::SetString("RaceType", "Circuit");
        Prefs::SetInt("Opponents", 1);
        Prefs::SetInt("Laps", 1);
        ASSERT_TRUE(engine.LoadSceneNow(engine.BuildIndexOf("SunsetOval")));
        auto* race = Brumo::RaceManager::instance.get();
        ASSERT_NE(race, nullptr);
        race->autoStartReplay = true;
        ReplayManager* replay = ReplayManager::instance.get();
        ASSERT_NE(replay, nullptr);
        std::vector<bool> started;
        Subscription sub = replay->events().started.Subscribe(replay, [&](const Brumo::ReplayStarted& e) { started.push_back(e.automatic); });
        for (int f = 0; f < 60 * 180 && race->_raceState != Brumo::RaceManager::RaceState::Complete; ++f) engine.RunFrames(1, 1.0 / 60.0);
        ASSERT_EQ(race->_raceState, Brumo::RaceManager::RaceState::Complete);
        EXPECT_EQ(replay->replayState, State::Playing);
        EXPECT_EQ(started, std::vector<bool>{true});
        const int before = replay->CurrentFrame;
        engine.RunFrames(30, 1.0 / 60.0);
        EXPECT_GT(replay->CurrentFrame, before) << "it plays on behind the results";

        Brumo::ReplayFileRecorder* recorder = Brumo::ReplayFileRecorder::instance.get();
        ASSERT_NE(recorder, nullptr);
        const std::string saved = recorder->SaveReplayToDataFolder();
        EXPECT_EQ(saved, dir + "/replays/SunsetOval-1.rlreplay");
        EXPECT_EQ(recorder->SaveReplayToDataFolder(), dir + "/replays/SunsetOval-2.rlreplay") << "a second save keeps the first";
        Brumo::SavedReplay file;
        ASSERT_TRUE(Brumo::ReplayFile::Read(saved, file, &error)) << error;
        EXPECT_EQ(file.track, "SunsetOval");
        ASSERT_EQ(file.racers.size(), 2u);
        EXPECT_GE(file.racers[0].poses.size(), static_cast<size_t>(replay->TotalFrames)) << "the file runs on past the finish";
    }
    App::MutableOptions().autoplay = false;
    App::MutableOptions().dataDir.clear();
    Prefs::Close();
    std::filesystem::remove_all(dir);
}

}  // namespace
