#pragma once
// The race: it runs the race type's rules (race/rules/), the race state every presentation part reacts
// to, the countdown and start, pause, the end of the race with the mission result, knock-outs, respawns
// and the ghost car, and announces all of it on its events (race/RaceEvents.h). The grid
// (race/RacerSpawner), the names (race/RacerNames), the markers (race/RaceMarkers), the reward payment
// (race/RaceRewardPayment) and the headless report (race/RaceReport) stand in classes of their own. One
// per race scene, published as `RaceManager::instance`.
//
// The fields the scene data sets are public, under their data keys, and written only by the loader and
// the manager; what changes as the race runs is private, with read accessors.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "race/RaceRewardPayment.h"
#include "race/RaceRewards.h"

namespace Brumo {

class RaceRules;
class Statistics;
struct RaceEvents;

class RaceManager : public Component {
public:
    enum class RaceType : int32_t { Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination, Drift };
    enum class RaceState : int32_t { StartingGrid, Racing, Paused, Complete, KnockedOut, Replay };
    enum class TimerType : int32_t { CountUp, CountDown };
    enum class PlayerSpawnPosition : int32_t { Randomized, Selected };
    enum class AISpawnType : int32_t { Randomized, Order };

    // The settings the race-type rules read and change before the race (RaceRules::Configure, FitToGrid),
    // gathered so that the rules are one pure step.
    struct RaceSetup {
        RaceType raceType = RaceType::Circuit;
        int32_t totalRacers = 4;
        int32_t totalLaps = 3;
        int32_t playerStartRank = 4;
        TimerType timerType = TimerType::CountUp;
        bool enableReplay = true;
        bool showStartingGrid = false;
        bool timeLimit = false;
        float eliminationTime = 30;
    };
    // Fits the race onto the grid: racers to 1..spawnPoints, the player's slot to the racers, then the
    // rules that depend on the number of racers (a lap-knockout race has one lap fewer than racers), then
    // laps to 1..1000. The racer-count rules run after the clamp so they see the racers that really start.
    static void ClampToGrid(RaceSetup& s, int spawnPoints, const RaceRules& rules);

    static inline Ref<RaceManager> instance;

    // Code above the race (the game's ads) joins every race through a function it adds once, at start-up:
    // each is called from the manager's Awake, before any Start of the race scene, with the race to listen
    // to, and may hand back a listener that the race keeps until it is destroyed. Adding the same function
    // again changes nothing; the result is for a static initializer.
    struct Listener {
        virtual ~Listener() = default;
    };
    using Joiner = std::unique_ptr<Listener> (*)(RaceManager&);
    static bool AddJoiner(Joiner join);

    // ---- what the scene data sets (the loader and the manager write these; everything else reads them)
    // Difficulty given to every AI opponent: 0 Custom, 1 Easy, 2 Meduim, 3 Hard.
    int32_t aiDifficulty = 0;
    RaceType _raceType = RaceType::Circuit;
    RaceState _raceState = RaceState::StartingGrid;  // the state the race starts in, then the race's own
    PlayerSpawnPosition _playerSpawnPosition = PlayerSpawnPosition::Randomized;
    AISpawnType _aiSpawnType = AISpawnType::Randomized;
    TimerType timerType = TimerType::CountUp;  // direction of every racer's lap clock; set by the race type
    int32_t totalLaps = 3;
    int32_t totalRacers = 4;       // racers including the player
    int32_t playerStartRank = 4;   // the player's grid slot, from 1
    int32_t countdownFrom = 3;
    float countdownDelay = 3;      // seconds before the countdown numbers start
    float countdownTimer = 1;      // seconds left on the current number
    float initialCheckpointTime = 10;
    float driftTimeLimit = 60;
    float eliminationTime = 30;    // seconds between eliminations
    float ghostAlpha = 0.3f;
    float goldDriftPoints = 10000;
    float silverDriftPoints = 5000;
    float bronzeDriftPoints = 1000;
    Ref<GameObject> pathContainer;        // parent of the route nodes; carries the WaypointCircuit
    Ref<GameObject> spawnpointContainer;  // parent of the grid spawn points
    Ref<GameObject> checkpointContainer;  // parent of the checkpoints and speed traps
    Ref<GameObject> timeTrialStartPoint;
    TemplateRef playerCar;                // the player's vehicle template
    TemplateRef playerPointer;            // marker above the player
    TemplateRef opponentPointer;          // marker above each opponent
    TemplateRef racerName;                // floating name label
    std::vector<TemplateRef> opponentCars;  // entries are removed as they are used unless duplicates are allowed
    std::vector<RaceRewards> raceRewards;   // entry 0 for first place
    std::vector<std::string> opponentNamesList;  // names are removed as they are given out
    std::string playerName = "You";
    std::string ghostShader;    // shader of the ghost car; empty = "Transparent/Diffuse"
    std::string ghostMaterial;  // shared material of the ghost car when useGhostMaterial
    bool continueAfterFinish = true;
    bool showRacerNames = true;
    bool showRacerPointers = true;
    bool showRaceInfoMessages = true;
    bool forceWrongwayRespawn = false;
    bool loadRacePreferences = false;
    bool allowDuplicateRacers = false;
    bool assignAiRacerNames = true;
    bool assignPlayerName = true;
    bool enableGhostVehicle = true;
    bool useGhostMaterial = false;
    bool enableReplay = true;
    bool autoStartReplay = false;
    bool showStartingGrid = false;
    bool timeTrialAutoDrive = true;
    bool penalties = true;  // a race option the data carries; no rule reads it, it only loads
    bool timeLimit = false;
    Ref<GameObject> missionText;

    template <class V> void Fields(V& v) {
        v("aiDifficulty", aiDifficulty);
        v("_raceType", _raceType);
        v("_raceState", _raceState);
        v("_playerSpawnPosition", _playerSpawnPosition);
        v("_aiSpawnType", _aiSpawnType);
        v("timerType", timerType);
        v("totalLaps", totalLaps);
        v("totalRacers", totalRacers);
        v("playerStartRank", playerStartRank);
        v("countdownFrom", countdownFrom);
        v("countdownDelay", countdownDelay);
        v("countdownTimer", countdownTimer);
        v("initialCheckpointTime", initialCheckpointTime);
        v("driftTimeLimit", driftTimeLimit);
        v("eliminationTime", eliminationTime);
        v("ghostAlpha", ghostAlpha);
        v("goldDriftPoints", goldDriftPoints);
        v("silverDriftPoints", silverDriftPoints);
        v("bronzeDriftPoints", bronzeDriftPoints);
        v("pathContainer", pathContainer);
        v("spawnpointContainer", spawnpointContainer);
        v("checkpointContainer", checkpointContainer);
        v("timeTrialStartPoint", timeTrialStartPoint);
        v("playerCar", playerCar);
        v("playerPointer", playerPointer);
        v("opponentPointer", opponentPointer);
        v("racerName", racerName);
        v("opponentCars", opponentCars);
        v("raceRewards", raceRewards);
        v("opponentNamesList", opponentNamesList);
        v("playerName", playerName);
        v("ghostShader", ghostShader);
        v("ghostMaterial", ghostMaterial);
        v("continueAfterFinish", continueAfterFinish);
        v("showRacerNames", showRacerNames);
        v("showRacerPointers", showRacerPointers);
        v("showRaceInfoMessages", showRaceInfoMessages);
        v("forceWrongwayRespawn", forceWrongwayRespawn);
        v("loadRacePreferences", loadRacePreferences);
        v("allowDuplicateRacers", allowDuplicateRacers);
        v("assignAiRacerNames", assignAiRacerNames);
        v("assignPlayerName", assignPlayerName);
        v("enableGhostVehicle", enableGhostVehicle);
        v("useGhostMaterial", useGhostMaterial);
        v("enableReplay", enableReplay);
        v("autoStartReplay", autoStartReplay);
        v("showStartingGrid", showStartingGrid);
        v("timeTrialAutoDrive", timeTrialAutoDrive);
        v("penalties", penalties);
        v("timeLimit", timeLimit);
        v("missionText", missionText);
    }
    static void Methods(MethodTable<RaceManager>& m) {
        m("PauseRace", &RaceManager::PauseRace);
        m("ResetTime", &RaceManager::ResetTime);
        m("Countdown", &RaceManager::BeginCountdown);
        m("StartRace", &RaceManager::StartRace);
    }

    RaceManager();
    ~RaceManager() override;

    // The player's racer once it is spawned (the root object tagged "Player"); null before the spawn, when it
    // could not be built, or after it was destroyed. Listeners that start before the spawn take
    // events().spawned.
    GameObject* player() const { return player_.get(); }

    // What the race announces: state changes and race moments (race/RaceEvents.h).
    RaceEvents& events() { return *events_; }
    // The rules of the race type being run (race/rules/), made for this race: at Start, or by the first
    // question before it.
    const RaceRules& rules() const;
    RaceRules& rules();

    // ---- the race as it runs (the manager's own; read here)
    bool raceStarted() const { return raceStarted_; }      // from "GO!"
    bool raceCompleted() const { return raceCompleted_; }  // the player's race ended with a result
    bool missionPassed() const { return missionPassed_; }  // the result cleared the track
    bool holdsPlayer() const { return holdsPlayer_; }      // the finished player's car is held where it stops
    GameObject* activeGhostCar() const { return activeGhostCar_.get(); }
    // What the player's finish paid, for the report and the results panel.
    int32_t lastRewardCurrency() const { return payment_.currencyPaid(); }
    // Seconds to the next elimination in an elimination race, else 0.
    float eliminationCounter() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // ---- the race
    void SwitchRaceState(RaceState state);
    void StartRace();
    Routine Countdown(float delay);
    void BeginCountdown(float delay) { StartRoutine(Countdown(delay)); }
    void PauseRace();
    void ResetTime();
    void SpawnRacers();
    void SetRacerPreferences();

    // "mm:ss:hh" (minutes, seconds, hundredths) for every race time. A negative time reads 00:00:00.
    static std::string FormatTime(float seconds);
    // otherVal when it is below val, else val, at least 1.
    static int SetValue(int val, int otherVal);
    static std::string ReplaceString(std::string value, const std::string& toRemove);
    // Whether a finishing position clears the track at this career index (top 3 up to track 19, top 2 up
    // to 29, only a win from 30 on).
    static bool MissionPassed(int rank, int trackIndex);
    // The name an unlock key shows on the results: the key without its "Unlocked" ending.
    static std::string UnlockName(const std::string& key);

    // ---- the end of the race
    void EndRace(int rank);
    Routine EndRaceRoutine();
    void CalculateRaceRewards(int pos);
    void KnockoutRacer(Statistics* racer);
    Statistics* GetLastPlace() const;
    void RespawnRacer(GameObject* racer, GameObject* node, float ignoreCollisionTime);
    void CreateGhostVehicle(GameObject* racer);
    // Moves the racer and everything below it to a layer (Layers::).
    static void ChangeLayer(GameObject* racer, int layer);
    void ChangeMaterial(GameObject* racer);
    void DisableRacerInput(GameObject* racer);
    void AutoStartReplay();

    // A short centre-screen message (knock-outs, "Final Lap!", ...): written to the log and announced as
    // a RaceMessage for the HUD.
    void ShowRaceInfo(const std::string& text, float seconds);
    // The next place in the order of finishing, from 1. Called once by each racer as it finishes.
    int RegisterFinish() { return ++finishedRacers_; }
    // The track index of the career the race counts for (the menu's choice; 0 when there is none).
    static int CurrentTrackIndex();
    static const char* RaceTypeName(RaceType t);

    // Puts the race into the engine's report, the JSON line a headless run prints (race/RaceReport.h).
    void WriteReport();

private:
    static void SetChildLayers(GameObject* racer, int layer);
    RaceSetup Setup() const;
    void Apply(const RaceSetup& s);
    void ConfigureRouteNodes();
    Routine Respawn(Ref<GameObject> racer, Ref<GameObject> node, float ignoreCollisionTime);
    bool RaceIsOver() const;
    void HoldPlayer();
    void FailWithoutPlayer(const char* why);
    std::unique_ptr<RaceEvents> events_;
    std::vector<std::unique_ptr<Listener>> joined_;  // what joined the race (AddJoiner), gone before events_
    mutable std::unique_ptr<RaceRules> rules_;
    mutable RaceType rulesType_ = RaceType::Circuit;  // the type rules_ was made for
    Ref<GameObject> player_;
    Ref<GameObject> activeGhostCar_;
    RaceRewardPayment payment_;

    RaceState stateBeforePause_ = RaceState::Racing;
    int currentCountdownTime_ = 0;
    int finishedRacers_ = 0;
    int askedRacers_ = 0;  // racers and laps before the race type and the grid had their say
    int askedLaps_ = 0;
    bool startCountdown_ = false;
    bool raceStarted_ = false;
    bool raceCompleted_ = false;
    bool missionPassed_ = false;
    bool holdsPlayer_ = false;
    bool quitRequested_ = false;
};

}  // namespace Brumo

RL_ENUM_NAMES(Brumo::RaceManager::RaceType, "Circuit", "LapKnockout", "TimeTrial", "SpeedTrap", "Checkpoints",
              "Elimination", "Drift");
RL_ENUM_NAMES(Brumo::RaceManager::RaceState, "StartingGrid", "Racing", "Paused", "Complete", "KnockedOut", "Replay");
RL_ENUM_NAMES(Brumo::RaceManager::TimerType, "CountUp", "CountDown");
RL_ENUM_NAMES(Brumo::RaceManager::PlayerSpawnPosition, "Randomized", "Selected");
RL_ENUM_NAMES(Brumo::RaceManager::AISpawnType, "Randomized", "Order");
