#include "replay/ReplayManager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "race/RacerVehicle.h"
#include "race/Statistics.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Skidmark.h"
#include "vehicles/Vehicle.h"

namespace Brumo {

RL_COMPONENT(ReplayManager, "ReplayManager");

namespace {
// Every race gets a replay manager on its own object, unless its scene put one there.
[[maybe_unused]] const bool joined = RaceManager::AddJoiner([](RaceManager& race) -> std::unique_ptr<RaceManager::Listener> {
    if (!race.GetComponent<ReplayManager>()) race.gameObject()->AddComponent<ReplayManager>();
    return nullptr;
});
}  // namespace

void ReplayManager::Awake() { instance = this; }

void ReplayManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void ReplayManager::Start() {
    RaceManager* race = RaceManager::instance.get();
    if (!race) return;
    RaceEvents& e = race->events();
    startedSub_ = e.started.Subscribe(this, [this](const RaceStarted&) {
        RaceManager* rm = RaceManager::instance.get();
        if (rm && rm->enableReplay) GetRacersAndStartRecording(FindObjectsOfType<Statistics>());
    });
    // The replay covers the race up to the player's finish or knock-out.
    finishedSub_ = e.finished.Subscribe(this, [this](const RacerFinished& f) {
        if (f.racer && f.racer->IsPlayer()) StopRecording();
    });
    knockedOutSub_ = e.knockedOut.Subscribe(this, [this](const RacerKnockedOut& k) {
        if (k.racer && k.racer->IsPlayer()) StopRecording();
    });
    autoSub_ = e.autoReplay.Subscribe(this, [this](const AutoReplayRequested&) { AutoStartReplay(); });
}

void ReplayManager::FixedUpdate() {
    if (replayState == ReplayState::Playing) Playback();
    else if (replayState == ReplayState::Recording) Record();
}

// ---------------------------------------------------------------- recording

void ReplayManager::GetRacersAndStartRecording(const std::vector<Statistics*>& allRacers) {
    const float step = Time::fixedDeltaTime() > 0 ? Time::fixedDeltaTime() : 0.02f;
    const double frames = std::clamp<double>(std::floor(std::max(maxRecordingSeconds, 0.0f) / step), 0, 1e8);
    recording_ = ReplayRecording(static_cast<int32_t>(frames));
    racers_.clear();
    cutLogged_ = false;
    for (Statistics* s : allRacers) {
        if (!s) continue;
        if (static_cast<int32_t>(racers_.size()) >= ReplayRecording::kMaxRacers) {
            Log::Warning("Replay: {} racers, only the first {} are recorded", allRacers.size(), ReplayRecording::kMaxRacers);
            break;
        }
        Racer r;
        r.racer = s->gameObject();
        r.vehicle = RacerVehicle::VehicleOf(s->gameObject());
        if (r.vehicle && r.vehicle->isMotorbike()) r.motorbikeChassis = r.vehicle->chassis;
        recording_.AddRacer(r.motorbikeChassis.get() != nullptr);
        racers_.push_back(std::move(r));
    }
    CurrentFrame = 0;
    TotalFrames = 0;
    replayState = ReplayState::Recording;
}

void ReplayManager::Record() {
    for (size_t k = 0; k < racers_.size(); ++k) {
        const Racer& r = racers_[k];
        GameObject* go = r.racer.get();
        if (!go) continue;  // a racer destroyed mid-race: its slot ends early and holds its last frame
        Transform* t = go->transform();
        VehicleState s;
        s.Position = t->position();
        s.Rotation = t->rotation();
        if (Vehicle* v = r.vehicle.get()) {
            if (Rigidbody* rb = v->rigid()) {
                s.Velocity = rb->velocity();
                s.AngularVelocity = rb->angularVelocity();
            }
            const VehicleControls& c = v->controls();
            s.Throttle = c.throttle;
            s.Brake = c.brake;
            s.Handbrake = v->isMotorbike() ? 0.0f : c.handbrake;
            s.Steer = c.steering;
        }
        MotorbikeChassisState chassis;
        if (GameObject* ch = r.motorbikeChassis.get()) chassis.chassisRot = ch->transform()->localRotation();
        recording_.Record(static_cast<int32_t>(k), s, chassis);
    }
    if (recording_.cut() && !cutLogged_) {
        cutLogged_ = true;
        Log::Warning("Replay: the recording reached its cap of {} s ({} steps); the rest of the race is not recorded",
                     maxRecordingSeconds, recording_.maxFrames());
        Engine::current()->report()["replay_cut"] = true;
    }
}

void ReplayManager::StopRecording() {
    if (replayState != ReplayState::Recording) return;
    replayState = ReplayState::NONE;
    TotalFrames = GetTotalFrames();
}

// ---------------------------------------------------------------- playback

void ReplayManager::DisableInputs() {
    RaceManager* race = RaceManager::instance.get();
    for (Racer& r : racers_) {
        GameObject* go = r.racer.get();
        if (!go) continue;
        if (race) race->DisableRacerInput(go);
        // The recorded controls drive the vehicle from now on, so that wheels, lights and sound follow.
        if (Vehicle* v = r.vehicle.get()) {
            if (!r.driver) r.driver = go->AddComponent<ReplayDriver>();
            v->SetDriver(r.driver.get());
        }
        if (auto* bike = go->GetComponent<Motorbike_Controller>()) bike->leanSuspended = true;
    }
}

void ReplayManager::ResetRaceValues() {
    for (Skidmark* marks : FindObjectsOfType<Skidmark>()) marks->ClearSkidmarks();
}

void ReplayManager::StartPlaying() {
    DisableInputs();
    replayState = ReplayState::Playing;
    // A fresh pass starts on clean tarmac; a replay viewed again carries on where it was.
    if (CurrentFrame < 3) ResetRaceValues();
}

void ReplayManager::ViewReplay() {
    if (TotalFrames <= 0) return;
    events_.started.Emit({false});
    if (RaceManager* race = RaceManager::instance.get()) race->SwitchRaceState(RaceManager::RaceState::Replay);
    StartPlaying();
}

void ReplayManager::AutoStartReplay() {
    if (TotalFrames <= 0) return;
    // The race goes on to its results panel; the replay plays behind it under the cinematic camera.
    events_.started.Emit({true});
    StartPlaying();
}

void ReplayManager::Playback() {
    CurrentFrame += std::max(PlaybackSpeed, 0);
    // Every pass (the first, and each after a loop) starts at normal speed.
    if (CurrentFrame <= 2) AdjustPlaybackSpeed(1);
    if (CurrentFrame >= TotalFrames) RestartReplay();
    ApplyFrame(CurrentFrame, PlaybackSpeed == 1);
    ReplayPercent = TotalFrames > 0 ? static_cast<float>(CurrentFrame) / static_cast<float>(TotalFrames) : 0.0f;
}

void ReplayManager::ApplyFrame(int32_t frame, bool normalSpeed) {
    for (size_t k = 0; k < racers_.size(); ++k) {
        const RacerFrames* frames = recording_.racer(static_cast<int32_t>(k));
        const VehicleState* s = frames ? frames->State(frame) : nullptr;
        if (!s) continue;
        SetVehicleStateFromReplayFrame(racers_[k], *s, normalSpeed);
        if (const MotorbikeChassisState* c = frames->Chassis(frame))
            SetMotorbikeChassisRotation(racers_[k].motorbikeChassis.get(), c->chassisRot);
    }
}

void ReplayManager::SetVehicleStateFromReplayFrame(const Racer& r, const VehicleState& s, bool normalSpeed) {
    GameObject* go = r.racer.get();
    if (!go) return;
    Vehicle* v = r.vehicle.get();
    Rigidbody* rb = v ? v->rigid() : go->GetComponent<Rigidbody>();
    // The object shows the recorded pose at once, so everything after the replay in this step (the
    // cameras, the markers) reads it; at normal speed the body also gets the interpolated move, which the
    // physics step carries out on the simulated body.
    go->transform()->SetPosition(s.Position);
    go->transform()->SetRotation(s.Rotation);
    if (rb) {
        rb->isKinematic = !normalSpeed;
        if (normalSpeed) {
            rb->MovePosition(s.Position);
            rb->MoveRotation(s.Rotation);
        }
        rb->SetVelocity(s.Velocity);
        rb->SetAngularVelocity(s.AngularVelocity);
    }
    if (ReplayDriver* d = r.driver.get()) {
        d->current = {s.Throttle, s.Brake, s.Steer, s.Handbrake, false};
        // The race may hand a racer to another driver while the replay plays (a racer crossing the line
        // in the replay finishes again and is held): the replay keeps the wheel.
        if (v && v->driver() != d) v->SetDriver(d);
    }
}

void ReplayManager::SetMotorbikeChassisRotation(GameObject* chassis, const Quat& rot) {
    if (chassis) chassis->transform()->SetLocalRotation(rot);
}

void ReplayManager::RestartReplay() {
    events_.looped.Emit({kLoopFadeSpeed});
    ResetRaceValues();
    CurrentFrame = 0;
    // The next pass starts at normal speed too: the first-frames check in Playback alone would miss a
    // loop at more than two frames a step, which jumps past them.
    PlaybackSpeed = 1;
}

void ReplayManager::AdjustPlaybackSpeed(int s) {
    s = std::max(s, 0);  // there is no rewind: a negative speed holds the frame
    // The same speed button twice goes back to normal.
    PlaybackSpeed = PlaybackSpeed == s ? 1 : s;
    if (Time::timeScale() < 1) Time::SetTimeScale(1);
}

void ReplayManager::PauseReplay() {
    if (PlaybackSpeed == 0) {
        PlaybackSpeed = 1;
        Time::SetTimeScale(1);
    } else {
        PlaybackSpeed = 0;
        Time::SetTimeScale(0);
    }
}

void ReplayManager::ExitReplay() {
    if (RaceManager* race = RaceManager::instance.get()) race->SwitchRaceState(RaceManager::RaceState::Complete);
    AdjustPlaybackSpeed(1);
}

}  // namespace Brumo
