/*
 * Drives a racer along its route by answering the autopilot on the same object. Start installs
 * NextTarget as the autopilot's callback; a call gives the point to aim at and a speed limited by
 * the bends ahead, or false when there is no target to follow or the car must stay put. Update
 * works apart from that and watches for a car that has come nearly to a stop, asking the race
 * manager to respawn it.
 */
#include "race/RouteFollower.h"

#include <cmath>

#include "platform/app/App.h"
#include "vehicles/CarAutopilot.h"
#include "vehicles/PlayerCar.h"
#include "vehicles/Vehicle.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace Brumo {

RL_COMPONENT(RouteFollower, "RouteFollower");

// With a grip of 7, a turn of 30 degrees over 30 metres has a radius of about 57 metres and allows
// about 20 m/s, or 72 km/h.
float RouteFollower::SpeedForBend(float bendDegrees, float length, float grip, float cruise, float corner) {
    float angle = std::fabs(bendDegrees) * kDeg2Rad;
    // A straight has no finite radius, so this also keeps the division below away from zero.
    if (angle < 1e-4f) return cruise;
    float radius = length / angle;
    float kmh = std::sqrt(std::max(grip, 0.0f) * radius) * 3.6f;
    return Mathf::Clamp(kmh, corner, cruise);
}

// Solves v² = bend² + 2 × braking × distance in m/s. A 72 km/h bend 50 metres ahead with braking 6
// gives sqrt(400 + 600), about 31.6 m/s or 114 km/h.
float RouteFollower::SpeedBefore(float bendKmh, float distance, float braking) {
    float v = bendKmh / 3.6f;
    return std::sqrt(v * v + 2.0f * std::max(braking, 0.0f) * std::max(distance, 0.0f)) * 3.6f;
}

void RouteFollower::Start() {
    pace_ = 1.0f - Random::Global().Range(0.0f, speedVariation);
    if (CarAutopilot* pilot = GetComponent<CarAutopilot>())
        pilot->nextTarget = [this](const Vehicle&, Vec3& target, float& speedKmh) { return NextTarget(target, speedKmh); };
    // --autoplay hands the player's car to the route follower too.
    if (CompareTag("Player") && App::Options().autoplay) driving = true;
    // Passes the final flag on to the autopilot, so its enabled state agrees with `driving` from
    // the start.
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
    // The slowest of what the bends ahead allow, each less the braking still possible before it.
    WaypointCircuit* c = tracker->circuit.get();
    constexpr float kWindow = 30;  // metres of route over which each bend is measured
    float speed = cruiseSpeed;
    for (float d = 0; d <= planAhead; d += 10) {
        float turn = c->BendAngle(tracker->progressDistance + d, kWindow);
        float bend = SpeedForBend(turn, kWindow, lateralGrip, cruiseSpeed, cornerSpeed);
        speed = std::min(speed, SpeedBefore(bend, d, braking));
    }
    // The pace factors come after the bend limits, so the result can fall below cornerSpeed: 45 ×
    // 0.94 × 0.88 is about 37 km/h.
    speedKmh = speed * pace_ * difficultyPace_;
    return true;
}

void RouteFollower::Update() {
    // A racer pinned against a wall or another car asks to be put back on the route.
    RaceManager* rm = RaceManager::instance.get();
    PlayerCar* car = GetComponent<PlayerCar>();
    Statistics* stats = GetComponent<Statistics>();
    if (!driving || !rm || !rm->raceStarted || !car || !car->canControl || !stats || (rm->brakeBool && CompareTag("Player"))) {
        // Time spent waiting for the start or without control must not count as being stuck.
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
