#include "replay/GhostVehicle.h"

#include <cmath>
#include <filesystem>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/ParticleSystem.h"
#include "race/DriftPointController.h"
#include "race/ProgressTracker.h"
#include "race/Statistics.h"
#include "race/rules/TimeTrialConfig.h"
#include "replay/GhostLapFile.h"
#include "vehicles/Driver.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/Vehicle.h"
#include "vehicles/Wheels.h"

namespace Brumo {

RL_COMPONENT(GhostVehicle, "GhostVehicle");

namespace {
[[maybe_unused]] const bool fitted = LapGhost::SetFitter(&GhostVehicle::FitTo);

int32_t StepMicroseconds() {
    return static_cast<int32_t>(std::lround(static_cast<double>(Engine::current()->fixedDeltaTime) * 1e6));
}

// The vehicle's name as the lap file keeps it: the characters a name there may have.
std::string FileVehicleName(std::string name) {
    std::erase_if(name, [](char c) {
        return !(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/' || c == ' ' || c == '.');
    });
    if (name.size() > GhostLapFile::kMaxNameBytes) name.resize(GhostLapFile::kMaxNameBytes);
    return name;
}

template <class T> void Remove(GameObject* go) {
    for (T* c : go->GetComponents<T>()) {
        c->SetEnabled(false);
        Destroy(c);
    }
}
}  // namespace

void GhostVehicle::FitTo(GameObject& player) {
    GhostVehicle* g = player.AddComponent<GhostVehicle>();
    if (Engine* e = Engine::current()) g->LoadStoredBest(e->activeScene().name);
}

void GhostVehicle::Awake() { FindVehicle(); }

void GhostVehicle::FindVehicle() {
    // The package car records nothing: its ghost would have no frames and is never shown.
    Vehicle* v = GetComponent<Vehicle>();
    vehicle = v && v->kind() != Vehicle::Kind::PackageCar ? v : nullptr;
    motorbikeChassis = v && v->isMotorbike() ? v->chassis.get() : nullptr;
    recordsChassis_ = motorbikeChassis.get() != nullptr;
    vehicleState = RacerFrames(recordsChassis_, kMaxLapSteps);
}

void GhostVehicle::FixedUpdate() {
    if (record) Record();
    if (play) Playback();
}

// ---------------------------------------------------------------- recording and the hand-over

void GhostVehicle::Record() {
    Vehicle* v = vehicle.get();
    if (!v) return;
    const Transform* t = transform();
    const Rigidbody* rb = v->rigid();
    const VehicleControls& c = v->controls();
    const VehicleState s{t->position(),
                         t->rotation(),
                         rb ? rb->velocity() : Vec3{},
                         rb ? rb->angularVelocity() : Vec3{},
                         c.throttle,
                         c.brake,
                         v->isMotorbike() ? 0.0f : c.handbrake,
                         c.steering};
    const GameObject* chassis = motorbikeChassis.get();
    RecordFrame(s, MotorbikeChassisState{chassis ? chassis->transform()->localRotation() : Quat::identity()});
}

void GhostVehicle::RecordFrame(const VehicleState& state, const MotorbikeChassisState& chassis) {
    vehicleState.Append(state, chassis);
}

void GhostVehicle::CacheValues(float lapTime) {
    vehicleStateCache = vehicleState;
    cacheLapTime_ = lapTime_ = lapTime;
    cacheStored_ = lapStored_ = false;
}

void GhostVehicle::UseCachedValues() {
    if (vehicleStateCache.empty()) return;
    vehicleState = vehicleStateCache;
    lapTime_ = cacheLapTime_;
    lapStored_ = cacheStored_;
}

void GhostVehicle::ClearValues() {
    // A stored lap of another kind of vehicle (a car's lap raced on a motorbike) was put back here: the
    // recording goes on in the racer's own kind of frame.
    if (vehicleState.motorbike() != recordsChassis_) vehicleState = RacerFrames(recordsChassis_, kMaxLapSteps);
    else vehicleState.Clear();
    lapTime_ = 0;
    lapStored_ = false;
}

// ---------------------------------------------------------------- the ghost copy

void GhostVehicle::StartGhost(LapGhost& source) {
    auto* from = dynamic_cast<GhostVehicle*>(&source);
    record = false;
    play = true;
    CurrentFrame = 0;
    startStep_ = Engine::current()->fixedStepCount();
    BecomeAPicture();
    if (from) {
        vehicleState = from->vehicleState;
        lapTime_ = from->lapTime_;
        lapStored_ = from->lapStored_;
        if (vehicleState.size() >= 2) from->shown_ = GhostLapShown{lapTime_, lapStored_};
    }
    vehicleStateCache.Release();
    // Where the lap begins, at once: the copy was made at the world origin and is drawn before it plays.
    if (!vehicleState.empty()) SetVehicleStateFromReplayFrame(0);
}

void GhostVehicle::BecomeAPicture() {
    GameObject* root = gameObject();
    std::vector<Transform*> all;
    root->transform()->Descendants(all);
    for (Transform* t : all) {
        GameObject* go = t->gameObject();
        // Out of the physics world before it ever enters it (the world takes new parts at its next
        // step): no body, no contacts, no triggers, no wheels standing on anything.
        for (Rigidbody* c : go->GetComponents<Rigidbody>()) c->SetEnabled(false);
        for (Collider* c : go->GetComponents<Collider>()) c->SetEnabled(false);
        for (WheelCollider* c : go->GetComponents<WheelCollider>()) c->SetEnabled(false);
        // Not a racer: not ranked, not timed, not driven, no drift scoring, no start of its own.
        Remove<Statistics>(go);
        Remove<ProgressTracker>(go);
        Remove<TimeTrialConfig>(go);
        Remove<DriftPointController>(go);
        for (Driver* c : go->GetComponents<Driver>()) c->SetEnabled(false);
        // The vehicle is posed from the lap, not driven: no engine, gears, nitro or lights of its own.
        for (Vehicle* c : go->GetComponents<Vehicle>()) c->SetEnabled(false);
        for (Wheels* c : go->GetComponents<Wheels>()) c->SetEnabled(false);
        for (AudioSource* c : go->GetComponents<AudioSource>()) {
            c->mute = true;
            c->Stop();
        }
        if (go != root && go->GetComponent<ParticleSystem>()) go->SetActive(false);
    }
    if (Vehicle* v = vehicle.get()) {
        if (GameObject* lights = v->brakelightGroup.get()) Destroy(lights);
        v->brakelightGroup = nullptr;
        if (auto* bike = dynamic_cast<Motorbike_Controller*>(v)) bike->leanSuspended = true;
    }
}

void GhostVehicle::Playback() {
    // Steps since the copy was made: one frame per physics step, however the steps fall into frames.
    CurrentFrame = static_cast<int32_t>(Engine::current()->fixedStepCount() - startStep_);
    // The lap is over one frame before its end (or it had fewer than two frames): the ghost goes.
    if (CurrentFrame >= vehicleState.size() - 1) {
        play = false;
        Destroy(gameObject());
        return;
    }
    SetVehicleStateFromReplayFrame(CurrentFrame);
}

void GhostVehicle::SetVehicleStateFromReplayFrame(int32_t frame) {
    const VehicleState* f = vehicleState.State(frame);
    if (!f) return;
    transform()->SetPositionAndRotation(f->Position, f->Rotation);
    if (Vehicle* v = vehicle.get()) {
        // What the lap's driver did, for whatever looks at the vehicle's inputs.
        v->motorInput = f->Throttle;
        v->brakeInput = f->Brake;
        v->handbrakeInput = f->Handbrake;
        v->steerInput = f->Steer;
        v->controllable = true;
    }
    if (const MotorbikeChassisState* c = vehicleState.Chassis(frame))
        SetMotorbikeChassisRotation(motorbikeChassis.get(), c->chassisRot);
}

void GhostVehicle::SetMotorbikeChassisRotation(GameObject* chassis, const Quat& rot) {
    if (chassis) chassis->transform()->SetLocalRotation(rot);
}

// ---------------------------------------------------------------- the stored personal best

std::string GhostVehicle::StoredBestPath(const std::string& track) {
    const std::string& store = Prefs::Path();
    if (store.empty() || track.empty()) return {};
    return GhostLapFile::PathFor(std::filesystem::path(store).parent_path().string(), track);
}

void GhostVehicle::LoadStoredBest(const std::string& track) {
    track_ = track;
    const std::string path = StoredBestPath(track);
    if (path.empty()) return;
    GhostLap lap;
    std::string error;
    switch (GhostLapFile::Read(path, track, StepMicroseconds(), lap, error)) {
        case GhostLapFile::ReadResult::Missing: return;
        case GhostLapFile::ReadResult::Unreadable:
            Log::Error("{}; the time trial runs without the stored lap", error);
            return;
        case GhostLapFile::ReadResult::Refused: {
            const std::string aside = GhostLapFile::KeepAside(path);
            if (aside.empty()) Log::Error("{}; the stored lap is not used (and could not be moved aside)", error);
            else Log::Error("{}; the stored lap is not used and is kept as {}", error, aside);
            return;
        }
        case GhostLapFile::ReadResult::Read: break;
    }
    vehicleStateCache = std::move(lap.frames);
    cacheLapTime_ = storedBestTime_ = lap.lapTime;
    cacheStored_ = true;
    Log::Info("The personal best lap of {} ({} s) is the ghost to beat", track, lap.lapTime);
}

void GhostVehicle::SaveBestIfFaster() {
    if (saved_ || play || track_.empty()) return;
    saved_ = true;
    // Nothing new: no lap, the stored lap itself, a lap cut short, or not faster than what is stored.
    if (vehicleStateCache.size() < 2 || cacheStored_ || vehicleStateCache.cut()) return;
    if (storedBestTime_ > 0 && !(cacheLapTime_ < storedBestTime_)) return;
    const std::string path = StoredBestPath(track_);
    if (path.empty()) return;
    GhostLap lap;
    lap.track = track_;
    if (const Statistics* s = GetComponent<Statistics>()) lap.vehicle = FileVehicleName(s->racerDetails.vehicleName);
    lap.stepMicroseconds = StepMicroseconds();
    lap.lapTime = cacheLapTime_;
    lap.frames = vehicleStateCache;
    std::string error;
    if (GhostLapFile::Write(path, lap, error)) Log::Info("New personal best lap of {} ({} s) stored in {}", track_, lap.lapTime, path);
    else Log::Error("{}: the personal best lap is not stored: {}", path, error);
}

void GhostVehicle::OnDestroy() { SaveBestIfFaster(); }

}  // namespace Brumo
