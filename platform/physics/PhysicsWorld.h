#pragma once
// The physics world of an engine: an EngineSystem stepped once per fixed step, after the FixedUpdate
// calls. Game code rarely needs it directly (Physics.h has the queries); tests and benchmarks do.
//
// One step (PhysicsStep):
//   1. pending structure changes (colliders and bodies enabled or disabled, layer changes) are applied
//   2. transforms moved by code are pushed to their bodies (teleports; kinematic bodies move to them)
//   3. wheel colliders cast, spring and grip, and apply their forces
//   4. the simulation advances by exactly dt (one internal step, no sub-steps)
//   5. dynamic bodies write their poses back to their transforms; wheel poses are updated
//   6. trigger and collision enter/stay/exit callbacks, sorted by collider creation order
// Everything is in a fixed order (the order components were enabled), so the same inputs give the same
// results bit for bit.
#include <cstdint>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"

class Collider;
class Rigidbody;
class WheelCollider;

class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    // The world of the current engine, created on first use.
    static PhysicsWorld& Get();
    // The world of the current engine if it has one (never creates it).
    static PhysicsWorld* Find();

    void PhysicsStep(float dt) override;
    void LayerChanged(GameObject& go) override;
    // Vehicles' steps may ray-cast from the worker threads between these two calls: the world's pending
    // changes are applied and the ray grids built before, and nothing may change or step the world until
    // the end (a change asked for meanwhile is refused with an error in the log).
    void ParallelWorkBegins() override;
    void ParallelWorkEnds() override;

    // Counters for reports and benchmarks.
    struct Stats {
        int bodies = 0;          // dynamic and kinematic bodies
        int staticColliders = 0;
        int triggers = 0;
        int wheels = 0;
        int contacts = 0;        // touching collider pairs after the last step
        uint64_t steps = 0;
    };
    Stats stats() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};
