#include "race/rules/TimeTrialConfig.h"

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "race/LapGhost.h"
#include "race/RaceManager.h"
#include "race/RacerVehicle.h"
#include "race/Statistics.h"

namespace Brumo {

RL_COMPONENT(TimeTrialConfig, "TimeTrialConfig");

void TimeTrialConfig::Start() {
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) return;
    // No starting grid and no countdown: the HUD and the player camera come at once.
    rm->SwitchRaceState(RaceManager::RaceState::Racing);
    Statistics* racer = GetComponent<Statistics>();
    if (rm->timeTrialAutoDrive) {
        if (racer) racer->AIMode();
        rm->ShowRaceInfo("Auto Drive...", 5.0f);
    } else if (racer) {
        racer->PlayerMode();
    }
    RacerVehicle::SetControllable(gameObject(), true);
}

void TimeTrialConfig::OnTriggerEnter(Collider* other) {
    if (other) EnterTrigger(other->gameObject());
}

void TimeTrialConfig::EnterTrigger(GameObject* other) {
    if (!other || !(other->CompareTag("FinishLine") || other->CompareTag("Finish"))) return;
    Log::Info("Time Trial Finish Line Triggered");
    if (!runningRoutine) StartRoutine(StartTimeTrial());
}

Routine TimeTrialConfig::StartTimeTrial() {
    runningRoutine = true;
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) co_return;
    // "GO!" and the start sound answer the race's start; from here the clocks run.
    rm->StartRace();
    if (LapGhost* ghost = GetComponent<LapGhost>(); ghost && rm->enableGhostVehicle) {
        // A personal best stored for this track is the ghost from the line; the laps of this run are
        // then handed over against it.
        if (ghost->HoldsStoredBest()) {
            ghost->UseCachedValues();
            rm->CreateGhostVehicle(gameObject());
            ghost->ClearValues();
        }
        ghost->SetRecording(true);
    }
    if (Statistics* racer = GetComponent<Statistics>()) racer->PlayerMode();
    co_await WaitSeconds(1.0f);
    Destroy(this);
}

}  // namespace Brumo
