#pragma once
// The level controller of the ramp scene: reads the chosen mode, level and car from the preference store,
// switches that level's objects on, puts the car on the level's start point and hands it to the player.
// The trigger components report to it what the car touches; it keeps the run's one result.
#include <string>
#include <vector>

#include "game/ramp/Levels.h"
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class MegaRampHandler : public Component {
public:
    static inline Ref<MegaRampHandler> instance;

    // Scene data.
    std::vector<Ref<GameObject>> playerCars;  // each with a PlayerCar and a PlayerCarUtil, inactive at load
    std::vector<Levels> megaLvlsArr;          // mode "mode_1", by level index
    std::vector<Levels> stuntLvlsArr;         // mode "mode_2", by stored level index (buttons store 1 and up)

    // The run.
    int currentLevel = 0;  // index into the mode's level list, checked against its length
    int selectedCar = 0;   // index into playerCars, checked against its length
    Ref<GameObject> lastCheckpoint;
    Ref<GameObject> currentCar;
    bool missionPass = false;
    bool missionFail = false;

    template <class V> void Fields(V& v) {
        v("playerCars", playerCars);
        v("megaLvlsArr", megaLvlsArr);
        v("stuntLvlsArr", stuntLvlsArr);
    }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Start_Level();

    const std::string& mode() const { return mode_; }
    // The level button this run stands for (what the unlock value counts).
    int LevelButton() const;
    // The level being played, or null before the set-up (or when the mode has no levels).
    const Levels* ActiveLevel() const;

    // A run has one result. The finish claims it at the first finish contact (the finish camera follows
    // 0.1 s later); a game-over zone claims it when the car falls in (and sets missionFail). Each answers
    // false once the result is taken, and the caller then does nothing.
    bool ClaimFinish();
    bool ClaimFail();
    bool resultClaimed() const { return finishClaimed_ || missionPass || missionFail; }

    // Called by a checkpoint the car passed; counts distinct checkpoints for the run's report.
    void PassCheckpoint(GameObject* checkpoint);
    int checkpointsPassed() const { return static_cast<int>(passed_.size()); }

private:
    void Report();
    std::string mode_;
    std::vector<Ref<GameObject>> passed_;
    bool finishClaimed_ = false;
};
