#pragma once
// A driver of a vehicle: the player's devices, the AI, a replay or ghost, the hold after a race's finish.
// A vehicle holds exactly one driver at a time (Vehicle::SetDriver) and asks it for its controls once per
// fixed step, at the top of the vehicle's own step, so the controls act in the step they were made for
// and nothing else ever writes them.
#include "platform/core/Component.h"
#include "vehicles/VehicleControls.h"

class Vehicle;

class Driver : public Component {
public:
    // This step's controls for `vehicle`. `controls` arrives at rest (all zero, no nitro); whatever the
    // driver leaves there is clamped by the vehicle before it is applied.
    virtual void Drive(const Vehicle& vehicle, VehicleControls& controls) = 0;
    // Whether Drive may run on a worker thread beside the other vehicles' steps: it then reads only what
    // the last physics step left and the driver's own vehicle, and writes only the driver's own state.
    // Otherwise the vehicle polls it on the main thread, in list order, before the vehicles' work.
    virtual bool PollsBesideOthers() const { return false; }
    // On the main thread, before a driver that PollsBesideOthers is polled on a worker: bring up to date
    // what its Drive reads lazily from shared objects.
    virtual void BeforePollBesideOthers() {}
};
