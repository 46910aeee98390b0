#pragma once
// The part every vehicle shares: the one driver it holds and the controls that driver gave it last.
// A vehicle's physics step starts with PollDriver(); no driver (or a driver that is gone or disabled)
// means controls at rest, so the vehicle rolls to a stop under its own brakes.
//
// Unless a driver is set, the vehicle takes the first driver component on its own object when it
// starts, so a template that carries a driver drives with it.
#include "platform/core/Component.h"
#include "vehicles/Driver.h"
#include "vehicles/VehicleControls.h"

class Vehicle : public Component {
public:
    // Hands the vehicle to `driver` (nullptr: nobody drives). Takes effect at the next fixed step.
    void SetDriver(Driver* driver);
    Driver* driver() const;
    // The controls applied in the last fixed step, after clamping.
    const VehicleControls& controls() const { return controls_; }

    // What drivers read of the vehicle.
    virtual float SpeedKmh() const = 0;         // never negative
    virtual float ForwardSpeedKmh() const = 0;  // along the vehicle's nose, negative backwards

protected:
    // This step's controls from the driver. Call once at the top of the vehicle's FixedUpdate.
    const VehicleControls& PollDriver();

private:
    // The template's own driver is looked up on first use, so that it is found however the components
    // of the object were ordered.
    mutable Ref<Driver> driver_;
    mutable bool driverChosen_ = false;
    VehicleControls controls_;
};
