#pragma once
// A scripted driver for the vehicle on the same object: it steers towards a target point and holds a
// target speed. Targets come from a list (points, or objects whose positions are read when reached) or
// from a function that is asked for the target every physics step (a route follower supplies a point
// ahead on its route). Enabling it hands the vehicle to it; disabling it hands the vehicle back to the
// driver it took over from.
//
//   auto* pilot = car->AddComponent<CarAutopilot>();
//   pilot->targetObjects = {checkpointA, checkpointB, finish};
//   pilot->targetSpeed = 90;
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"
#include "vehicles/Driver.h"

class Vehicle;

class CarAutopilot : public Driver {
public:
    std::vector<Vec3> targets;                 // world points, driven in order
    std::vector<Ref<GameObject>> targetObjects;  // used instead of `targets` when not empty
    std::vector<float> targetSpeeds;           // km/h per target (optional; targetSpeed where absent)
    float targetSpeed = 80.0f;                 // km/h
    float arriveRadius = 6.0f;                 // a target counts as reached this close (m, on the ground plane)
    float brakeAtEnd = 1.0f;                   // brake input after the last target (0: coast on)
    bool loop = false;                         // start again after the last target
    float steerGain = 1.5f;                    // steering per radian of heading error, before clamping
    float slowForTurns = 0.5f;                 // 0..1: how much a sharp turn lowers the speed

    // When set, asked every step for the point to drive to and the speed (km/h) there; false = stop.
    std::function<bool(const Vehicle& vehicle, Vec3& target, float& speedKmh)> nextTarget;

    template <class V> void Fields(V& v) {
        v("targets", targets);
        v("targetObjects", targetObjects);
        v("targetSpeeds", targetSpeeds);
        v("targetSpeed", targetSpeed);
        v("arriveRadius", arriveRadius);
        v("brakeAtEnd", brakeAtEnd);
        v("loop", loop);
        v("steerGain", steerGain);
        v("slowForTurns", slowForTurns);
    }

    int currentTarget() const { return current_; }
    bool finished() const { return finished_; }
    int targetCount() const;
    // The target being driven to (the car's own position when there is none).
    Vec3 CurrentTargetPoint() const;
    void Restart();

    void OnEnable() override;
    void OnDisable() override;
    void Drive(const Vehicle& vehicle, VehicleControls& controls) override;

private:
    bool TargetAt(int index, Vec3& point, float& speedKmh) const;
    int current_ = 0;
    bool finished_ = false;
    Ref<Driver> previous_;  // the driver the vehicle had when this one took over
};
