#pragma once
// The time trial's ghost car: the recorder of the player's laps and, on a see-through copy of the
// player's racer, the player of the best one. The time-trial rules fit it to the player's racer
// (LapGhost::FitTo); the flying start switches recording on at the line; at every lap completion the
// racer's Statistics hands the laps over (first or faster lap: it becomes the best; slower or equal: the
// best is shown again) and the race makes the copy (RaceManager::CreateGhostVehicle), on which
// StartGhost turns this same component into the player of the lap.
//
// A step is one frame record: a car's VehicleState, or a motorbike's body and chassis rotation together
// (replay/VehicleState.h), so a lap that is cached, put back or cleared takes its chassis frames with it.
// Frames are held by value in chunks; copying a lap copies its frames, so clearing the recorder's lap
// leaves a copy's frames alone.
//
// The copy is a picture, not a racer: no Statistics or ProgressTracker (it is not ranked), no drivers,
// muted sound, no brake lights, no particles, and no physics at all (its body, colliders, triggers and
// wheels are switched off before the physics world ever sees them), so it touches nothing and changes
// nothing in the race. Each physics step puts it at its lap's pose of that step.
//
// The personal best lap of the track is kept in the data folder (replay/GhostLapFile): loaded when the
// recorder is fitted, raced from the line, and replaced by a faster lap when the time trial ends.
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "race/LapGhost.h"
#include "replay/ReplayRecording.h"

class Vehicle;

namespace Brumo {

class GhostVehicle : public Component, public LapGhost {
public:
    using VehicleState = Brumo::VehicleState;
    using MotorbikeChassisState = Brumo::MotorbikeChassisState;
    // The longest lap kept: half an hour of steps (a car's is 6 MB). Steps past it are dropped, and a lap
    // cut short is never stored as the personal best.
    static constexpr int32_t kMaxLapSteps = 90000;

    RacerFrames vehicleState;       // the lap being recorded; on a ghost copy, the lap it plays
    RacerFrames vehicleStateCache;  // the best lap so far
    bool record = false;            // append one frame per physics step
    bool play = false;              // this component drives a ghost copy
    int32_t CurrentFrame = 0;       // the frame being played
    Ref<Vehicle> vehicle;            // the racer's framework car or motorbike; none for the package car
    Ref<GameObject> motorbikeChassis;  // a motorbike's leaning chassis, if it has one

    // Nothing comes from data: a copy gets its lap from StartGhost.
    template <class V> void Fields(V&) {}

    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // ---- LapGhost
    void CacheValues(float lapTime) override;
    void UseCachedValues() override;
    void ClearValues() override;
    void SetRecording(bool on) override { record = on; }
    void StartGhost(LapGhost& source) override;
    float BestLapTime() const override { return vehicleStateCache.empty() ? 0.0f : cacheLapTime_; }
    bool HoldsStoredBest() const override { return cacheStored_ && !vehicleStateCache.empty(); }
    std::optional<GhostLapShown> LastShown() const override { return shown_; }

    // Appends one step to the lap being recorded (what Record takes from the vehicle each step).
    void RecordFrame(const VehicleState& state, const MotorbikeChassisState& chassis = {});
    void Record();
    void Playback();
    // Puts a ghost copy at frame `frame` of its lap.
    void SetVehicleStateFromReplayFrame(int32_t frame);
    static void SetMotorbikeChassisRotation(GameObject* chassis, const Quat& rot);

    // The stored personal best of `track` from the data folder (the preference store's folder) becomes
    // the best lap to beat. A file that is not a good lap of this track is refused, logged and kept aside.
    void LoadStoredBest(const std::string& track);
    // Writes the best lap as the track's personal best when this run drove one faster than the stored
    // lap (or none was stored). Done once, as the time trial ends (the recorder is destroyed with its
    // scene, or the program quits).
    void SaveBestIfFaster();
    // Where the track's personal best lap is kept; empty without a data folder.
    static std::string StoredBestPath(const std::string& track);

    // Fits a recorder to the player's racer and loads the track's stored best (LapGhost::FitTo).
    static void FitTo(GameObject& player);

private:
    void FindVehicle();
    void BecomeAPicture();
    bool recordsChassis_ = false;
    float lapTime_ = 0;           // the time of the lap in vehicleState once it was handed over
    bool lapStored_ = false;      // ... and whether it is the stored personal best
    float cacheLapTime_ = 0;
    bool cacheStored_ = false;
    float storedBestTime_ = 0;    // the stored lap's time when the race began; 0 with none
    std::string track_;           // the track whose stored best was looked for; empty: none
    std::optional<GhostLapShown> shown_;
    uint64_t startStep_ = 0;      // the physics step the ghost copy was made in
    bool saved_ = false;
};

}  // namespace Brumo
