#pragma once
// The race's replay: records every racer's pose, velocities and controls each physics step from "GO!"
// until the player finishes or is knocked out, and plays the recording back after the race, looping,
// with pause and other speeds. One per race scene, on the race manager's object (a race whose scene has
// none gets one as it opens), published as `ReplayManager::instance`.
//
// The race knows nothing of it: the replay listens to the race's events (started, finished, knockedOut,
// autoReplay) and calls the race back (SwitchRaceState, DisableRacerInput). What the replay asks of the
// presentation above it (the cinematic camera, the fade from black at a loop) it announces on its own
// signals below; the skid marks stand below it and are cleared directly.
//
// Playback gives every racer's vehicle a ReplayDriver, so wheels, lights and engine sound follow the
// recorded controls, and moves the body to the recorded pose: at normal speed with the physics engine's
// interpolated moves on a simulated body, at any other speed directly on a kinematic one.
#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"
#include "replay/ReplayRecording.h"
#include "replay/VehicleState.h"
#include "vehicles/Driver.h"

class Vehicle;

namespace Brumo {

class RaceManager;
class Statistics;

// Drives a vehicle with the controls of the replay's current frame.
class ReplayDriver : public Driver {
public:
    VehicleControls current;
    void Drive(const Vehicle& vehicle, VehicleControls& controls) override { controls = current; }
};

// The replay starts playing: the race cameras go to the cinematic view. `automatic` when the race
// started it by itself after the finish (autoStartReplay), which also fades in from black at 0.5.
struct ReplayStarted {
    bool automatic;
};
// The replay looped back to its first frame: the screen fades in from black at `fadeSpeed`.
struct ReplayLooped {
    float fadeSpeed;
};

class ReplayManager : public Component {
public:
    enum class ReplayState : int32_t { Recording, Playing, NONE };
    using VehicleState = Brumo::VehicleState;
    using MotorbikeChassisState = Brumo::MotorbikeChassisState;

    // The fade speed of a loop (alpha per second: black clears in about 3.3 s).
    static constexpr float kLoopFadeSpeed = 0.3f;
    // Recording length when the race data sets none, in seconds of race.
    static constexpr float kDefaultMaxSeconds = 1800;

    static inline Ref<ReplayManager> instance;

    // One recorded racer.
    struct Racer {
        Ref<GameObject> racer;
        Ref<Vehicle> vehicle;
        Ref<GameObject> motorbikeChassis;  // a motorbike's leaning chassis, when it has one
        Ref<ReplayDriver> driver;          // added for playback
    };

    ReplayState replayState = ReplayState::NONE;
    int32_t CurrentFrame = 0;
    int32_t TotalFrames = 0;     // fixed when recording stops
    float ReplayPercent = 0;     // CurrentFrame / TotalFrames, for the replay bar
    int32_t PlaybackSpeed = 2;   // frames advanced per physics step; 1 normal, 0 paused
    // The longest recording kept, in seconds of race; steps beyond it are dropped and the cut is logged
    // and reported ("replay_cut" in a headless run's JSON line). Race data.
    float maxRecordingSeconds = kDefaultMaxSeconds;

    template <class V> void Fields(V& v) {
        v("PlaybackSpeed", PlaybackSpeed);
        v("maxRecordingSeconds", maxRecordingSeconds);
    }
    static void Methods(MethodTable<ReplayManager>& m) {
        m("ViewReplay", &ReplayManager::ViewReplay);
        m("PauseReplay", &ReplayManager::PauseReplay);
        m("AdjustPlaybackSpeed", &ReplayManager::AdjustPlaybackSpeed);
        m("ExitReplay", &ReplayManager::ExitReplay);
    }

    struct Events {
        Signal<ReplayStarted> started;
        Signal<ReplayLooped> looped;
    };
    Events& events() { return events_; }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // Binds one slot per racer (at most ReplayRecording::kMaxRacers) and starts recording.
    void GetRacersAndStartRecording(const std::vector<Statistics*>& allRacers);
    // Stops recording and fixes TotalFrames; nothing unless recording.
    void StopRecording();
    int32_t GetTotalFrames() const { return recording_.TotalFrames(); }

    void ViewReplay();
    void PauseReplay();
    void AdjustPlaybackSpeed(int s);
    void RestartReplay();
    void ExitReplay();
    // The race's own start of the replay after its finish: plays behind the results panel.
    void AutoStartReplay();

    // One step of each kind, public for tests and tools; FixedUpdate calls them by state.
    void Record();
    void Playback();
    void SetVehicleStateFromReplayFrame(const Racer& r, const VehicleState& s, bool normalSpeed);
    static void SetMotorbikeChassisRotation(GameObject* chassis, const Quat& rot);

    const ReplayRecording& recording() const { return recording_; }
    const std::vector<Racer>& racers() const { return racers_; }
    // The recording reached its cap and dropped steps.
    bool cut() const { return recording_.cut(); }

private:
    void DisableInputs();
    void ResetRaceValues();
    void ApplyFrame(int32_t frame, bool normalSpeed);
    void StartPlaying();
    std::vector<Racer> racers_;
    ReplayRecording recording_{0};
    Events events_;
    Subscription startedSub_, finishedSub_, knockedOutSub_, autoSub_;
    bool cutLogged_ = false;
};

}  // namespace Brumo

RL_ENUM_NAMES(Brumo::ReplayManager::ReplayState, "Recording", "Playing", "NONE");
