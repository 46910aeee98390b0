#pragma once
// The AI opponent's decisions as plain functions of what its sensors and its vehicle report: no scene, no
// physics, no clock. OpponentControl gathers the ray hits, speeds, poses and noise values, calls these and
// applies the result, so every decision can be tested with a table of readings.
//
// Units: speeds in the vehicle's speed unit (km/h here), distances in metres, angles in degrees, times in
// seconds. "Local" vectors are in the racer's own frame: +x right, +y up, +z forward.
#include <array>

#include "platform/core/Math.h"
#include "vehicles/VehicleControls.h"

namespace Brumo::OpponentBrain {

// The seven sensor rays, in the order they are cast (a later ray's avoidance overrides an earlier one's).
enum Ray { CentreForward, RightForward, LeftForward, Right30, Left30, Right90, Left90, kRayCount };

// What one ray found. `racer`: the root of the hit object carries a Statistics (another racer);
// `ignoreLayer`: the hit object is on "IgnoreCollision" (a racer being respawned or knocked out).
struct RayHit {
    bool hit = false;
    bool racer = false;
    bool ignoreLayer = false;
};
using RayHits = std::array<RayHit, kRayCount>;

struct SensorReading {
    bool somethingFront = false;
    bool somethingLeft = false;
    bool somethingRight = false;
    float avoidanceSteer = 0;   // steer away from a racer beside or diagonally ahead; negative = left
    bool racerAhead = false;    // a live racer in the centre ray: a reason to start an overtake
};
SensorReading ReadSensors(const RayHits& rays, float avoidanceSensitivity);

// The tuning that shapes one physics step's decision.
struct Tuning {
    float accelerationSensitivity = 1;
    float brakeSensitivity = 1;
    float accelerationWander = 0.1f;
    float steerSensitivity = 0.01f;
    float maxWanderDistance = 3;
    float cautionSpeed = 0.3f;
    float cautionAngle = 45;
    float cautionAmount = 30;
};

// One physics step as the racer sees it.
struct Situation {
    float topSpeed = 0;         // already the brake-zone or knock-out cap where one applies
    float currentSpeed = 0;
    float approachAngle = 0;    // degrees between the racer's forward axis and the route ahead (0..180)
    float spinRate = 0;         // length of the body's angular velocity, rad/s
    Vec3 targetLocal;           // the progress tracker's target, local
    Vec3 targetRightLocal;      // the target's right axis, local (direction only)
    bool overtaking = false;
    float avoidOffset = 0;      // sideways aim offset while overtaking
    float wanderNoise = 0.5f;   // 0..1, Perlin noise of the aim wander
    float throttleNoise = 0.5f; // 0..1, Perlin noise of the throttle fluctuation
    bool reverse = false;       // backing out of a dead end
    float avoidanceSteer = 0;   // from the sensors
};

struct Decision {
    float cautionRequired = 0;  // 0 (none) .. 1 (full caution)
    float requiredSpeed = 0;
    float throttle = 0;         // -1..1, negative = braking
    Vec3 aimLocal;              // the aim point after wander or overtake offset, local
    float targetAngle = 0;      // degrees, positive when the aim is to the right
    float newSteer = 0;         // -1..1, before avoidance
    VehicleControls controls;   // what goes into the vehicle; always finite
};
// Non-finite readings (a degenerate route segment, a vehicle that reports NaN) never reach the controls:
// a non-finite aim steers straight, non-finite speeds read 0.
Decision Navigate(const Tuning& tuning, const Situation& s);

// The pedal split and the avoidance steer. While reversing: no throttle, full brake (which backs the
// vehicle up at low speed) and mirrored steering. The avoidance steer is added twice, once to the steer
// and once more as it is sent, so a racer alongside pushes with twice the sensitivity's half.
VehicleControls FeedInput(float motor, float brake, float steer, bool reverse, float avoidanceSteer);

// The overtake in progress: how long it has run and which side the aim point moves to.
struct Overtake {
    bool active = false;
    float counter = 0;
    float avoidOffset = 0;
    void End() {
        active = false;
        counter = 0;
    }
};
// One frame of an overtake. `otherLocal` is the racer being overtaken, in the overtaker's frame
// (`hasOther` false when it is gone). Ends after `maxTime`, when the other is behind and more than 5 m
// away, or more than 20 m away in any direction.
void StepOvertake(Overtake& o, float dt, bool hasOther, const Vec3& otherLocal, float maxTime, float strength);

// Stuck handling: low speed with something ahead starts 3 s of reversing; low speed for `respawnTime`
// asks for a respawn.
struct StuckTimers {
    float stuckTimer = 0;
    float reverseTimer = 0;
    bool reverse = false;
};
struct StuckResult {
    bool startedReverse = false;
    bool respawn = false;
};
constexpr float kStuckSpeed = 3;     // at or below this speed the racer counts as stuck
constexpr float kReverseAfter = 3;   // seconds stuck before backing out
constexpr float kReverseFor = 3;     // seconds of backing out
// One frame. `checking`: the race runs and the racer is still in it (no stuck checks otherwise; a
// reverse already started still runs out).
StuckResult StepStuck(StuckTimers& t, float dt, bool checking, float currentSpeed, bool somethingFront,
                      float respawnTime);

// The difficulty presets (AiDifficulty: 0 Custom, 1 Easy, 2 Meduim, 3 Hard). Random values come from
// `draw(lo, hi)`, both ends included. Custom changes nothing.
//
// The throttle gains saturate within a few km/h of speed error, so the gains alone hardly separate the
// presets. The share of a brake zone's speed a driver dares (`brakezoneFactor`) does: a harder driver
// carries more speed through the bends, and each driver draws its own share, so a field of one
// difficulty is not a train of equals.
struct DifficultyValues {
    float accelerationSensitivity, brakeSensitivity, accelerationWander, nitroProbability, brakezoneFactor;
};
template <class Draw> bool DifficultyPreset(int difficulty, DifficultyValues& v, Draw&& draw) {
    switch (difficulty) {
        case 1: v = {0.5f, 0.5f, draw(0.5f, 0.75f), draw(0.0f, 0.25f), draw(0.78f, 0.85f)}; return true;
        case 2: v = {0.8f, 0.8f, draw(0.1f, 0.25f), draw(0.25f, 0.75f), draw(0.86f, 0.92f)}; return true;
        case 3: v = {1.0f, 1.0f, 0.0f, draw(0.5f, 1.0f), draw(0.90f, 1.0f)}; return true;
        default: return false;
    }
}

}  // namespace Brumo::OpponentBrain
