/*
 * Follows one racer from its first lap to the finish. Each frame the look-ahead target is matched
 * against the route nodes, the clocks advance, and the wrong-way and stuck timers run. Once the
 * last node has registered, touching the finish line goes through NewLap, which closes the lap,
 * compares it with the best times and may end the race. Whatever depends on the race type, such as
 * the starting clock and which checkpoints count, is asked of RaceManager's rules, and results go
 * out as events.
 */
#include "race/Statistics.h"

#include <cmath>
#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Prefs.h"
#include "race/LapGhost.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "race/RacePrefKeys.h"
#include "race/RacerVehicle.h"
#include "race/RankManager.h"
#include "race/rules/RaceRules.h"

namespace Brumo {

RL_COMPONENT(Statistics, "Statistics");

using TimerType = RaceManager::TimerType;

bool Statistics::IsPlayer() const { return gameObject()->CompareTag("Player"); }

void Statistics::Start() {
    // Without a race manager there is nothing to record against. This check also covers
    // Initialize, which uses the manager without testing it.
    if (!RaceManager::instance) {
        SetEnabled(false);
        return;
    }
    FindPath();
    FindCheckpoints();
    Initialize();
}

void Statistics::FindPath() {
    RaceManager* rm = RaceManager::instance.get();
    GameObject* container = rm ? rm->pathContainer.get() : nullptr;
    if (!container) return;
    path.clear();
    std::vector<Transform*> all;
    container->transform()->Descendants(all);
    for (size_t k = 1; k < all.size(); ++k) path.emplace_back(all[k]->gameObject());  // [0] is the container
    // One flag per node, so both lists share an index and must be resized together.
    passednodes.assign(path.size(), false);
    if (!path.empty()) lastPassedNode = path[0];
}

void Statistics::FindCheckpoints() {
    RaceManager* rm = RaceManager::instance.get();
    GameObject* container = rm ? rm->checkpointContainer.get() : nullptr;
    if (!container) return;
    checkpoints.clear();
    for (Checkpoint* c : container->GetComponentsInChildren<Checkpoint>(true))
        if (rm->rules().Counts(c->checkpointType)) checkpoints.emplace_back(c->gameObject());
    passedcheckpoints.assign(checkpoints.size(), false);
}

void Statistics::Initialize() {
    RaceManager* rm = RaceManager::instance.get();
    lap = 1;
    lapElapsed = 0;
    lapTimeCounter = rm->rules().StartingLapClock(*rm);
    infiniteLaps = rm->rules().EndlessLaps();
}

void Statistics::Update() {
    // With no route nodes nothing below runs, the clocks included. CheckForWrongway comes before
    // CheckForRespawn, which reads the goingWrongway flag it sets.
    if (!RaceManager::instance || path.empty()) return;
    GetPath();
    CalculateRaceTimes();
    CheckForWrongway();
    CheckForRespawn();
}

void Statistics::GetPath() {
    GameObject* t = target.get();
    if (!t || path.empty()) return;
    const int count = static_cast<int>(path.size());
    if (currentNodeNumber < 0 || currentNodeNumber >= count) currentNodeNumber = 0;
    const int a = currentNodeNumber;
    GameObject* node = path[static_cast<size_t>(a)].get();
    if (!node) return;
    // The distance is measured in the target's local space, so a scale on the target changes how
    // far registerDistance reaches.
    float distance = t->transform()->InverseTransformPoint(node->transform()->position()).Magnitude();
    if (distance <= registerDistance) {
        currentNodeNumber += 1;
        passednodes[static_cast<size_t>(a)] = true;
        // The stored node is the one before the node just passed: passing node 5 stores node 4,
        // and passing node 0 stores the last node of the loop.
        lastPassedNode = path[static_cast<size_t>(a == 0 ? count - 1 : a - 1)];
    }
    // Nodes register strictly in order from node 0, so the last entry is set only when all of them are.
    passedAllNodes = passednodes.back();
    if (currentNodeNumber >= count) currentNodeNumber = 0;
}

void Statistics::CalculateRaceTimes() {
    RaceManager* rm = RaceManager::instance.get();
    const float dt = Time::deltaTime();
    if (rm->raceStarted() && !knockedOut && !finishedRace) {
        if (rm->timerType == TimerType::CountUp) {
            lapTimeCounter += dt;
        } else {
            lapTimeCounter -= dt;
            // This is called every frame the clock stands at or below zero, until the rules knock
            // the racer out or finish its race. Either flag closes the outer test and stops the
            // clocks.
            if (lapTimeCounter <= 0) rm->rules().LapClockRanOut(*rm, *this);
        }
        lapElapsed += dt;
        totalTimeCounter += dt;
    }
    currentLapTime = RaceManager::FormatTime(lapTimeCounter);
    totalRaceTime = RaceManager::FormatTime(totalTimeCounter);
}

bool Statistics::AgainstRoute(float targetYaw, float racerYaw, float speed) {
    // Not wrapped: 350 against 10 reads 340, which is not wrong way.
    float d = std::fabs(targetYaw - racerYaw);
    return d >= 120.0f && d <= 230.0f && speed >= 5.0f;
}

bool Statistics::Flipped(float roll) { return roll > 80.0f && roll < 280.0f; }

void Statistics::CheckForWrongway() {
    // The flag is taken from the timer as the previous frame left it, so it rises and clears one
    // frame after the timer does.
    goingWrongway = wrongwayTimer >= 1.0f;
    GameObject* t = target.get();
    if (!t) return;
    float speed = RacerVehicle::Velocity(gameObject()).Magnitude();
    if (AgainstRoute(t->transform()->yaw(), transform()->yaw(), speed))
        wrongwayTimer += Time::deltaTime();
    else
        wrongwayTimer = 0;
}

void Statistics::CheckForRespawn() {
    if (finishedRace && knockedOut) return;
    RaceManager* rm = RaceManager::instance.get();
    bool stuck = Flipped(transform()->localEulerAngles().z) || (rm->forceWrongwayRespawn && goingWrongway);
    if (!stuck) {
        reviveTimer = 0;
        return;
    }
    // A flipped racer is respawned after five seconds. When wrong way is forced, the one second
    // needed to raise goingWrongway comes first, which makes about six seconds against the route.
    // One frame without either condition starts the count again.
    reviveTimer += Time::deltaTime();
    if (reviveTimer >= 5.0f) {
        rm->RespawnRacer(gameObject(), lastPassedNode.get(), 3.0f);
        reviveTimer = 0;
    }
}

void Statistics::OnTriggerEnter(Collider* other) {
    if (other) EnterTrigger(other->gameObject());
}

void Statistics::EnterTrigger(GameObject* other) {
    if (!other || !RaceManager::instance) return;
    // Crossing the line counts only when armed. NewLap disarms it, so a second trigger at the same
    // crossing does not add another lap.
    if ((other->CompareTag("FinishLine") || other->CompareTag("Finish")) && passedAllNodes) {
        Log::Info("{} - Lap Passed: {}", racerDetails.racerName, lap);
        NewLap();
    }
    if (Checkpoint* cp = other->GetComponent<Checkpoint>()) {
        for (size_t k = 0; k < checkpoints.size(); ++k) {
            // Checkpoints this race type does not count were left out of the list and match
            // nothing here. The flag lets each one register once per lap, until NewLap clears it.
            if (checkpoints[k].get() != other || passedcheckpoints[k]) continue;
            passedcheckpoints[k] = true;
            RegisterCheckpoint(cp->checkpointType, cp->timeToAdd);
        }
    }
}

void Statistics::NewLap() {
    if (finishedRace || knockedOut) return;
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) return;

    // The lap time must be stored before lapElapsed is reset, because CheckForBestTime and the
    // ghost hand-over both read prevLapCounter.
    prevLapCounter = lapElapsed;
    prevLapTime = RaceManager::FormatTime(prevLapCounter);
    passedAllNodes = false;
    CheckForBestTime();
    // Clearing passedAllNodes alone would not last: GetPath derives it again from the last of
    // these flags on the next update.
    passednodes.assign(passednodes.size(), false);
    passedcheckpoints.assign(passedcheckpoints.size(), false);
    lap += 1;
    lapElapsed = 0;
    rm->events().lapCompleted.Emit({this, LapsCompleted(), prevLapCounter});

    if (!infiniteLaps) {
        // With totalLaps at 3, the second crossing raises lap to 3 and announces the final lap;
        // the third raises it to 4, which is above 3, and finishes the race.
        if (lap == rm->totalLaps && IsPlayer()) {
            rm->events().finalLap.Emit({this});
            if (rm->showRaceInfoMessages) rm->ShowRaceInfo("Final Lap!", 2.0f);
        }
        if (lap > rm->totalLaps && !knockedOut && !finishedRace) FinishRace();
    }
    // A counting-down lap clock carries over into the next lap.
    if (rm->timerType != TimerType::CountDown) lapTimeCounter = 0;

    // Runs last, so the rules see the raised lap number and, after the final lap, finishedRace
    // already set.
    rm->rules().LapCompleted(*rm, *this);
}

void Statistics::CheckForBestTime() {
    RaceManager* rm = RaceManager::instance.get();
    const float lapTime = prevLapCounter;  // the lap just completed, always a measured duration
    // Zero means no lap yet, so the first lap is an improvement. Laps of 62, 60 and 61 seconds
    // improve on the first two only.
    const bool improved = bestLapCounter == 0 || lapTime < bestLapCounter;
    if (improved) {
        bestLapCounter = lapTime;
        bestLapTime = RaceManager::FormatTime(bestLapCounter);
    }
    // The ghost is handed its lap against the best the ghost holds: this run's best so far, or a personal
    // best stored for the track that the run has not beaten yet.
    if (const LapGhost* ghost = GetComponent<LapGhost>()) {
        const GhostHandOver h = GhostHandOverFor(lapTime, ghost->BestLapTime());
        GhostVehicleLogic(h == GhostHandOver::FirstLap, h == GhostHandOver::FasterLap);
    }

    if (!IsPlayer()) {
        if (improved && rm) rm->events().bestLap.Emit({this, bestLapCounter, false});
        return;
    }
    const std::string scene = Engine::current()->activeScene().name;
    const auto textKey = PrefKeys::BestTimeKey(scene);
    const auto floatKey = PrefKeys::BestTimeFloatKey(scene);
    bool record = false;
    // The text and the number are separate entries for each scene and are written together; only
    // the number is compared.
    if (!Prefs::HasKey(floatKey)) {
        Prefs::Set(textKey, RaceManager::FormatTime(lapTime));
        Prefs::Set(floatKey, std::fabs(lapTime));
        record = true;
        if (rm && rm->showRaceInfoMessages) rm->ShowRaceInfo("New best time!", 2.0f);
    }
    // The comparison is strict, so equalling the stored time is no record, and a first time just
    // written above is not announced twice.
    if (Prefs::Get(floatKey) > lapTime) {
        Prefs::Set(textKey, RaceManager::FormatTime(lapTime));
        Prefs::Set(floatKey, lapTime);
        record = true;
        if (rm && rm->showRaceInfoMessages) rm->ShowRaceInfo("New best time!", 2.0f);
    }
    // A lap can improve this run without being a record: with 60 stored, going from 62 to 61 emits
    // the event with record false.
    if ((improved || record) && rm) rm->events().bestLap.Emit({this, bestLapCounter, record});
}

void Statistics::GhostVehicleLogic(bool firstLap, bool beatLastLap) {
    // Only a racer with a ghost recorder (the player's, in a time trial) has laps to hand over.
    RaceManager* rm = RaceManager::instance.get();
    LapGhost* ghost = GetComponent<LapGhost>();
    if (!rm || !rm->enableGhostVehicle || !ghost) return;
    if (firstLap || beatLastLap) ghost->CacheValues(prevLapCounter);
    else ghost->UseCachedValues();
    // The lap to show is chosen before the ghost vehicle is created, and the recording is cleared
    // only after both.
    rm->CreateGhostVehicle(gameObject());
    ghost->ClearValues();
}

void Statistics::RegisterCheckpoint(Checkpoint::CheckpointType type, float timeAdd) {
    if (finishedRace || knockedOut) return;
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) return;
    if (type == Checkpoint::CheckpointType::TimeCheckpoint) {
        checkpoint += 1;
        // The bonus goes to the lap clock only: 12.5 seconds left plus 10 gives 22.5, while
        // lapElapsed and the race clock stay as measured.
        lapTimeCounter += timeAdd;
        rm->events().checkpoint.Emit({this, timeAdd});
        if (IsPlayer() && rm->showRaceInfoMessages) rm->ShowRaceInfo("+ " + RaceManager::FormatTime(timeAdd), 1.0f);
        return;
    }
    // Every type other than a time checkpoint arrives here and is handled as a speed trap, if the
    // rules count those.
    if (!rm->rules().Counts(Checkpoint::CheckpointType::Speedtrap)) return;
    // Every vehicle's reading is brought to one unit, mph, and shown as the whole number players see.
    int speed = Mathf::RoundToInt(RacerVehicle::SpeedMph(gameObject()));
    // Adding the rounded readings keeps the total equal to the sum of the messages: 100.4 and 80.4
    // add up to 180, not 181.
    speedRecord += static_cast<float>(speed);
    rm->events().speedTrap.Emit({this, speed});
    if (IsPlayer() && rm->showRaceInfoMessages) rm->ShowRaceInfo(fmt::format("+ {} mph", speed), 1.0f);
}

void Statistics::FinishRace() {
    if (finishedRace) return;
    // Set before anything else, so a repeated call returns above and the racer takes only one
    // finishing number.
    finishedRace = true;
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) return;
    finishOrder = rm->RegisterFinish();
    // The position at this moment decides the rewards and the mission, not the rank written up to half
    // a second ago.
    RankManager* rk = RankManager::instance.get();
    int position = rk ? rk->PositionNow(this) : rank;
    // Stored before the event, so handlers reading rank find the same position the event carries.
    rank = position;
    rm->events().finished.Emit({this, position});
    if (IsPlayer()) {
        // The race holds the player's car where it stops (EndRace).
        rm->EndRace(position);
        return;
    }
    if (rm->continueAfterFinish) AIMode();
    else rm->DisableRacerInput(gameObject());
}

void Statistics::AIMode() { RacerVehicle::UseAIDriver(gameObject()); }

void Statistics::PlayerMode() { RacerVehicle::UsePlayerInput(gameObject()); }

}  // namespace Brumo
