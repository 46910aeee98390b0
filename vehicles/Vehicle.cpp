/*
 * Finds the vehicle's driver once and asks it for fresh controls at each poll, so no input carries
 * over from the step before.
 */
#include "vehicles/Vehicle.h"

#include "platform/core/GameObject.h"

void Vehicle::SetDriver(Driver* driver) {
    driver_ = driver;
    driverChosen_ = true;
}

Driver* Vehicle::driver() const {
    if (!driverChosen_) {
        // Set even when no enabled driver turns up: the search is not repeated, and a later driver
        // needs SetDriver.
        driverChosen_ = true;
        for (Driver* d : gameObject()->GetComponents<Driver>())
            if (d->enabled()) {
                driver_ = d;
                break;
            }
    }
    return driver_.get();
}

const VehicleControls& Vehicle::PollDriver() {
    VehicleControls c;
    if (Driver* d = driver(); d && d->isActiveAndEnabled()) d->Drive(*this, c);
    controls_ = c.Sanitized();
    return controls_;
}
