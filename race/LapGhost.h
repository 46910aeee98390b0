#pragma once
// The time trial's ghost car as the race sees it. The recorder that keeps the player's laps and plays the
// best one back on a see-through copy lives above the race (replay/GhostVehicle); the race reaches it
// through this interface on the player's racer (`GetComponent<LapGhost>()`) and hands the laps over at
// every lap completion (Statistics::GhostVehicleLogic), creating the copy itself
// (RaceManager::CreateGhostVehicle). A program that links no recorder races without a ghost.
#include <optional>

class GameObject;

namespace Brumo {

// Which lap the ghost shows after a completed lap.
enum class GhostHandOver {
    FirstLap,   // the ghost held no lap yet: this lap becomes the best and the ghost
    FasterLap,  // this lap replaces the best
    SlowerLap,  // the best lap is shown again; a lap exactly as fast as the best counts here too
};

// The hand-over after a lap of `lapTime` seconds against the ghost's best (0 or less: none yet). Lap
// times are sums of whole frames, so a tie with the best happens; it is handled as a slower lap, so the
// recording is cleared for the next lap as after any other lap.
GhostHandOver GhostHandOverFor(float lapTime, float bestTime);

// The lap a ghost followed, for the report.
struct GhostLapShown {
    float lapTime = 0;          // seconds
    bool personalBest = false;  // the lap stored on the data folder for this track, from an earlier run
};

class LapGhost {
public:
    virtual ~LapGhost() = default;

    // The lap just completed (recorded since the last hand-over) becomes the best, with its time.
    virtual void CacheValues(float lapTime) = 0;
    // The best lap is put back as the lap the next copy plays.
    virtual void UseCachedValues() = 0;
    // Forgets the lap being recorded; recording goes on with the next step.
    virtual void ClearValues() = 0;
    // Recording on or off (the time trial turns it on at the line).
    virtual void SetRecording(bool on) = 0;
    // On a fresh copy of the racer: become the ghost that plays `source`'s current lap.
    virtual void StartGhost(LapGhost& source) = 0;

    // The time of the best lap the ghost holds (a stored personal best before the run beats it); 0 with
    // none.
    virtual float BestLapTime() const = 0;
    // The best lap held is the stored personal best (loaded before the race).
    virtual bool HoldsStoredBest() const = 0;
    // The lap the last ghost made from this recorder followed; nothing before the first ghost.
    virtual std::optional<GhostLapShown> LastShown() const = 0;

    // How a recorder is fitted to the player's racer in a time trial; set once by the module that has
    // one. Returns true (for a static initializer).
    using Fitter = void (*)(GameObject& player);
    static bool SetFitter(Fitter fit);
    // Fits the recorder to `player`; nothing when no module set one.
    static void FitTo(GameObject& player);
};

}  // namespace Brumo
