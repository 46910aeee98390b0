#pragma once
// The race record of one racer, on its root object: laps, checkpoints, lap and race clocks, the route
// nodes passed, the best lap, wrong-way and stuck detection with automatic respawn, speed-trap readings
// and the finish. The player's racer is the one tagged "Player".
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "race/Checkpoint.h"

namespace Brumo {

class Statistics : public Component {
public:
    struct RacerDetails {
        std::string racerName;    // the player's name, or one drawn from the opponent names
        std::string vehicleName;  // of the vehicle template
        template <class V> void Fields(V& v) {
            v("racerName", racerName);
            v("vehicleName", vehicleName);
        }
    };

    RacerDetails racerDetails;
    int32_t rank = 0;        // race position, 1 = leader; written by the rank manager
    int32_t lap = 0;         // the lap being driven, from 1; totalLaps + 1 once finished
    int32_t checkpoint = 0;  // time checkpoints passed in the whole race
    std::string currentLapTime;
    std::string prevLapTime;
    std::string totalRaceTime;
    std::string bestLapTime;
    float lapTimeCounter = 0;    // the lap clock, counting up or down with the race's timer type
    float totalTimeCounter = 0;  // the race clock, always counting up
    float prevLapCounter = 0;    // the last completed lap, seconds
    float bestLapCounter = 0;    // the best completed lap, seconds; 0 = none yet
    float registerDistance = 10; // a route node counts as passed once the target is this close
    float reviveTimer = 0;       // seconds continuously flipped (or wrong way when forced)
    float wrongwayTimer = 0;     // seconds continuously driving against the route
    Ref<GameObject> lastPassedNode;  // where a respawn puts the racer
    Ref<GameObject> target;          // the progress tracker's look-ahead target
    int32_t currentNodeNumber = 0;   // the next route node to pass
    std::vector<Ref<GameObject>> path;
    std::vector<bool> passednodes;
    std::vector<Ref<GameObject>> checkpoints;  // those that count in this race type
    std::vector<bool> passedcheckpoints;
    bool finishedRace = false;
    bool knockedOut = false;
    bool goingWrongway = false;
    bool passedAllNodes = false;  // arms the finish line
    bool infiniteLaps = false;
    float speedRecord = 0;        // sum of the speed-trap readings, mph

    // Time spent in the current lap, always counting up. Lap times (last and best) are measured with it,
    // so that a counting-down lap clock is never taken for a lap time.
    float lapElapsed = 0;
    int32_t finishOrder = 0;    // 1 for the first racer to finish, ...; 0 while racing
    int32_t knockoutOrder = 0;  // 1 for the first racer knocked out, ...; 0 while in the race

    template <class V> void Fields(V& v) {
        v("racerDetails", racerDetails);
        v("registerDistance", registerDistance);
    }

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider* other) override;

    void FindPath();
    void FindCheckpoints();
    void Initialize();
    void GetPath();
    void CalculateRaceTimes();
    void CheckForWrongway();
    void CheckForRespawn();
    // What a trigger does to this racer: the finish line, a checkpoint or a speed trap.
    void EnterTrigger(GameObject* other);
    void NewLap();
    void RegisterCheckpoint(Checkpoint::CheckpointType type, float timeAdd);
    void CheckForBestTime();
    // The ghost's lap hand-over after the lap of prevLapCounter seconds: the first lap or a faster one
    // becomes the ghost's best, otherwise the best is shown again; then the copy and a fresh recording.
    void GhostVehicleLogic(bool firstLap, bool beatLastLap);
    void FinishRace();
    void AIMode();
    void PlayerMode();

    bool IsPlayer() const;
    // Driving against the route: world yaws (0..360) 120 to 230 degrees apart, compared without wrapping,
    // at 5 units per second or more.
    static bool AgainstRoute(float targetYaw, float racerYaw, float speed);
    // On its side or upside down: a roll strictly between 80 and 280 degrees.
    static bool Flipped(float roll);
    // Completed laps (lap - 1, never below 0).
    int LapsCompleted() const { return lap > 1 ? lap - 1 : 0; }
};

}  // namespace Brumo
