#include "race/RouteFollower.h"

#include <cmath>

#include "platform/app/App.h"
#include "platform/car/CarAutopilot.h"
#include "platform/car/PlayerCar.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace Brumo {

RL_COMPONENT(RouteFollower, "RouteFollower");

float RouteFollower::SpeedForBend(float bendDegrees, float cruise, float corner, float fullAngle) {
    float t = fullAngle > 0 ? Mathf::Clamp01(std::fabs(bendDegrees) / fullAngle) : 1.0f;
    return Mathf::LerpUnclamped(cruise, corner, t);
}

void RouteFollower::Start() {
    pace_ = 1.0f - Random::Global().Range(0.0f, speedVariation);
    if (CarAutopilot* pilot = GetComponent<CarAutopilot>())
        pilot->nextTarget = [this](const PlayerCar&, Vec3& target, float& speedKmh) { return NextTarget(target, speedKmh); };
    // --autoplay hands the player's car to the route follower too.
    if (CompareTag("Player") && App::Options().autoplay) driving = true;
    SetDriving(driving);
}

void RouteFollower::SetDriving(bool on) {
    driving = on;
    if (CarAutopilot* pilot = GetComponent<CarAutopilot>()) pilot->SetEnabled(on);
}

void RouteFollower::SetDifficulty(int difficulty) {
    switch (difficulty) {
        case 1: difficultyPace_ = 0.88f; break;
        case 2: difficultyPace_ = 0.94f; break;
        case 3: difficultyPace_ = 1.0f; break;
        default: break;
    }
}

bool RouteFollower::NextTarget(Vec3& target, float& speedKmh) {
    Statistics* stats = GetComponent<Statistics>();
    ProgressTracker* tracker = GetComponent<ProgressTracker>();
    GameObject* aim = stats ? stats->target.get() : nullptr;
    RaceManager* rm = RaceManager::instance.get();
    if (!aim || !tracker || !tracker->circuit) return false;
    // The finished player's car is held where it stopped.
    if (rm && rm->brakeBool && CompareTag("Player") && rm->_raceState != RaceManager::RaceState::Replay) return false;

    target = aim->transform()->position();
    WaypointCircuit* c = tracker->circuit.get();
    Vec3 now = c->GetRoutePoint(tracker->progressDistance).direction;
    Vec3 ahead = c->GetRoutePoint(tracker->progressDistance + bendLookAhead).direction;
    float bend = Vec3::Angle(now, ahead);
    speedKmh = SpeedForBend(bend, cruiseSpeed, cornerSpeed, fullBendAngle) * pace_ * difficultyPace_;
    return true;
}

void RouteFollower::Update() {
    // A racer pinned against a wall or another car asks to be put back on the route.
    RaceManager* rm = RaceManager::instance.get();
    PlayerCar* car = GetComponent<PlayerCar>();
    Statistics* stats = GetComponent<Statistics>();
    if (!driving || !rm || !rm->raceStarted || !car || !car->canControl || !stats || (rm->brakeBool && CompareTag("Player"))) {
        stuckTimer_ = 0;
        return;
    }
    stuckTimer_ = car->speed() < 3.0f ? stuckTimer_ + Time::deltaTime() : 0.0f;
    if (stuckTimer_ >= respawnTime) {
        stuckTimer_ = 0;
        rm->RespawnRacer(gameObject(), stats->lastPassedNode.get(), 3.0f);
    }
}

}  // namespace Brumo
