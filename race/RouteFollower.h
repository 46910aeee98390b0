#pragma once
// The route-following driver of a racer until the AI driver exists: it hands the CarAutopilot on the same
// object the racer's look-ahead target (kept on the route by its ProgressTracker) and a speed that drops
// for the bends ahead. Opponents drive with it from the start; the player's car only when the player's
// input is handed to the AI (after the finish, after a knock-out) or under --autoplay.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class CarAutopilot;

namespace Brumo {

class ProgressTracker;
class Statistics;

class RouteFollower : public Component {
public:
    float cruiseSpeed = 150;      // km/h on a straight
    float cornerSpeed = 45;       // km/h: the slowest it plans for any bend
    float lateralGrip = 7;        // m/s² of sideways acceleration it allows in a bend
    float braking = 6;            // m/s² of deceleration it plans with before a bend
    float planAhead = 120;        // metres of route ahead it reads for bends
    float speedVariation = 0.06f; // each racer drives up to this share slower, drawn at start
    float respawnTime = 6;        // seconds nearly stopped during the race before a respawn is asked for
    bool driving = true;          // this racer is driven by the route follower (false: player input)

    template <class V> void Fields(V& v) {
        v("cruiseSpeed", cruiseSpeed);
        v("cornerSpeed", cornerSpeed);
        v("lateralGrip", lateralGrip);
        v("braking", braking);
        v("planAhead", planAhead);
        v("speedVariation", speedVariation);
        v("respawnTime", respawnTime);
        v("driving", driving);
    }
    static void Methods(MethodTable<RouteFollower>& m) { m("SetDifficulty", &RouteFollower::SetDifficulty); }

    void Start() override;
    void Update() override;

    // Takes the wheel (true) or hands it back to the player's input (false).
    void SetDriving(bool on);
    // The race's AI difficulty: 1 Easy, 2 Meduim, 3 Hard drive at 88, 94 and 100 percent; 0 keeps the
    // racer's own settings.
    void SetDifficulty(int difficulty);

    // The speed (km/h) a bend allows: the heading turns by bendDegrees over `length` metres of route, so
    // its radius is about length / angle, and v = sqrt(grip × radius); never above cruise nor below corner.
    static float SpeedForBend(float bendDegrees, float length, float grip, float cruise, float corner);
    // The speed (km/h) to drive now so that a bend `distance` metres ahead that allows `bendKmh` can be
    // reached by braking at `braking` m/s².
    static float SpeedBefore(float bendKmh, float distance, float braking);

private:
    bool NextTarget(Vec3& target, float& speedKmh);
    float pace_ = 1.0f;
    float difficultyPace_ = 1.0f;
    float stuckTimer_ = 0;
};

}  // namespace Brumo
