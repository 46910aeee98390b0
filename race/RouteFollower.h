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
    float cornerSpeed = 60;       // km/h in the sharpest bend
    float bendLookAhead = 45;     // metres of route ahead read for the bend
    float fullBendAngle = 90;     // degrees of heading change ahead that slow to cornerSpeed
    float speedVariation = 0.06f; // each racer drives up to this share slower, drawn at start
    float respawnTime = 6;        // seconds nearly stopped during the race before a respawn is asked for
    bool driving = true;          // this racer is driven by the route follower (false: player input)

    template <class V> void Fields(V& v) {
        v("cruiseSpeed", cruiseSpeed);
        v("cornerSpeed", cornerSpeed);
        v("bendLookAhead", bendLookAhead);
        v("fullBendAngle", fullBendAngle);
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

    // The speed for a bend: cruiseSpeed on a straight, down to cornerSpeed at fullBendAngle and beyond.
    static float SpeedForBend(float bendDegrees, float cruise, float corner, float fullAngle);

private:
    bool NextTarget(Vec3& target, float& speedKmh);
    float pace_ = 1.0f;
    float difficultyPace_ = 1.0f;
    float stuckTimer_ = 0;
};

}  // namespace Brumo
