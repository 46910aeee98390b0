#pragma once
// Replays that outlast the race: a race written to a replay file (replay/ReplayFile.h), and a file played
// back or verified in a new process by running the same race again.
//
// The simulation is deterministic: the same track, race settings, seed and physics step give the same
// race, step for step, as long as the player's car gets the same controls. So the file keeps the header,
// the player's controls exactly, and every racer's pose per step at the format's precision; the AI racers'
// controls are not kept, since their own brains drive them again (ReplayFile.h, SavedRacer::aiDriven).
//
//   ReplayFileRecorder  on every race, independent of enableReplay: samples each step from "GO!" to the
//                       end of the race scene; written at the end with --save-replay FILE, or at any time
//                       by SaveReplayToDataFolder (the results panel's "SAVE REPLAY").
//   ReplayFilePlayer    on the race of `rampline --replay FILE` or `--verify-replay FILE`: hands the
//                       stored controls to the player's car each step (over whatever driver the race gave
//                       it, which still runs, so everything it keeps follows as in the race), and with
//                       --verify-replay compares every racer's pose with the stored one at every step.
//
// Both sample at the top of a physics step, before any racer's own step: the sample of step i+1 holds the
// controls the vehicle applied in step i and the pose that step left. Stored step i is that sample.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "replay/ReplayFile.h"
#include "vehicles/Driver.h"

class Vehicle;

namespace Brumo {

class RaceManager;

// Gives the vehicle the stored controls, after asking the driver it replaced (which may keep its own
// state from what it sees: the AI's sensors and stuck timers) so that driver lives on as in the race.
class StoredControlsDriver : public Driver {
public:
    Ref<Driver> inner;
    std::optional<VehicleControls> stored;  // this step's; none once the file's steps are used up
    void Drive(const Vehicle& vehicle, VehicleControls& controls) override;
};

class ReplayFileRecorder : public Component {
public:
    static inline Ref<ReplayFileRecorder> instance;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // The race so far as a file's contents; false (with `error`) before the race started.
    bool Snapshot(SavedReplay& out, std::string& error) const;
    // Writes the race so far to `path`; logs and gives the message on failure.
    bool Save(const std::string& path, std::string* error = nullptr) const;
    // Into the data folder: replays/<track>-<n>.rlreplay, the first free n. The path written, or "".
    std::string SaveReplayToDataFolder() const;
    int32_t steps() const { return samples_ > 0 ? samples_ - 1 : 0; }

private:
    struct Track {
        Ref<GameObject> racer;
        Ref<Vehicle> vehicle;
        SavedRacer saved;
    };
    void Begin();
    std::vector<Track> tracks_;
    SavedReplay header_;
    int32_t samples_ = 0;
    int32_t maxSamples_ = 0;
    bool recording_ = false;
    Subscription startedSub_;
};

class ReplayFilePlayer : public Component {
public:
    static inline Ref<ReplayFilePlayer> instance;
    // The file the command line asked for (set before the race scene loads), and whether to verify it.
    static inline std::optional<SavedReplay> pending;
    static inline std::string pendingPath;
    static inline bool pendingVerify = false;

    SavedReplay replay;
    std::string path;
    bool verify = false;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // Playing a file to watch it (not verifying): the race panels show the replay's controls.
    bool watching() const { return !verify; }
    // Steps of the file played so far, 0..1.
    float progress() const;

    // Whether a pose lies within the file's stated precision of the stored one.
    static bool Matches(const ReplayPose& stored, const Vec3& position, const Quat& rotation);

private:
    void Begin();
    void Fail(const std::string& why);
    struct Bound {
        Ref<GameObject> racer;
        Ref<Vehicle> vehicle;
        Ref<StoredControlsDriver> driver;  // the player's
    };
    std::vector<Bound> bound_;
    int32_t sample_ = -1;  // FixedUpdates since "GO!", -1 before it
    bool done_ = false;
    Subscription startedSub_;
};

}  // namespace Brumo
