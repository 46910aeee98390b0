#pragma once
// Follows one racer along the route: keeps the distance it has covered (`progressDistance`, growing over
// the laps), its race completion in percent, and a look-ahead target on the route ahead of it. The AI
// steers at the target, and the racer's Statistics measures node passing and wrong way against it.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "race/WaypointCircuit.h"

namespace Brumo {

class Statistics;

class ProgressTracker : public Component {
public:
    Ref<WaypointCircuit> circuit;
    float lookAheadForTargetOffset = 20;   // world units ahead of the progress point
    float lookAheadForTargetFactor = 0.1f; // extra look-ahead per unit of speed, seconds
    float lookAheadForSpeedOffset = 20;    // where the target's heading is taken
    float lookAheadForSpeedFactor = 0.5f;
    Ref<GameObject> target;
    Ref<Statistics> _statistics;
    float progressDistance = 0;  // along the route, grows over the laps, may go below 0 near the start
    float raceCompletion = 0;    // percent of the race distance, two decimals; 100 once finished
    Vec3 lastPosition;
    float speed = 0;             // smoothed speed, units per second

    template <class V> void Fields(V& v) {
        v("lookAheadForTargetOffset", lookAheadForTargetOffset);
        v("lookAheadForTargetFactor", lookAheadForTargetFactor);
        v("lookAheadForSpeedOffset", lookAheadForSpeedOffset);
        v("lookAheadForSpeedFactor", lookAheadForSpeedFactor);
    }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    const WaypointCircuit::RoutePoint& progressPoint() const { return progressPoint_; }

    // One frame of tracking for a racer at `position`, `dt` seconds after the last one. `totalLaps` is the
    // race's lap count; finished and knocked-out racers are handled by the caller's record.
    void Track(const Vec3& position, float dt, int totalLaps, bool finished, bool knockedOut);

    // value rounded to two decimals, halves to the even neighbour.
    static float RoundCompletion(float value);

private:
    WaypointCircuit::RoutePoint progressPoint_;
};

}  // namespace Brumo
