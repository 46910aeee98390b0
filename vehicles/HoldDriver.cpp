/*
 * Applies the foot brake only above 1 km/h of forward speed, handbrake always.
 */
#include "vehicles/HoldDriver.h"

#include "vehicles/Vehicle.h"

RL_COMPONENT(HoldDriver, "HoldDriver");

void HoldDriver::Drive(const Vehicle& vehicle, VehicleControls& c) {
    c.brake = vehicle.ForwardSpeedKmh() > 1.0f ? 1.0f : 0.0f;
    c.handbrake = 1.0f;
}
