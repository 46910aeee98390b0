#pragma once
// The scripted driver of a ramp level for `--autoplay` runs and tests: once the level handler has put the
// car on the start point, it hands the car to a CarAutopilot that drives through the level's checkpoints
// in their order and on to the finish. With `aimOffCourse` (command line `--aim off`) it drives square off
// the side of the course instead, which ends in a game-over zone.
//
// Per-target speeds come from a RampAutopilotRoute on the level's root when it has one. A headless run ends
// shortly after the result panel shows.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class CarAutopilot;

class RampAutopilot : public Component {
public:
    bool onlyWithAutoplay = true;  // drive only when the run was started with --autoplay
    bool aimOffCourse = false;
    float targetSpeed = 90.0f;     // km/h where the route gives none
    float arriveRadius = 7.0f;     // metres

    template <class V> void Fields(V& v) {
        v("onlyWithAutoplay", onlyWithAutoplay);
        v("aimOffCourse", aimOffCourse);
        v("targetSpeed", targetSpeed);
        v("arriveRadius", arriveRadius);
    }
    void Start() override;
    void Update() override;

    CarAutopilot* pilot() const { return pilot_.get(); }

private:
    bool Configure();
    bool active_ = false;
    bool configured_ = false;
    float resultSeenAt_ = -1.0f;  // unscaled time the result panel was first seen
    Ref<CarAutopilot> pilot_;
};

// Speeds of the scripted driver along one level: one entry per target (the checkpoints in hierarchy
// order, then the finish), in km/h. Scene data on a level's root.
class RampAutopilotRoute : public Component {
public:
    std::vector<float> speeds;
    template <class V> void Fields(V& v) { v("speeds", speeds); }
};
