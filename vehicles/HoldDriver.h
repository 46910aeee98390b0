#pragma once
// Holds a vehicle where it comes to rest: no throttle, the foot brake while it still rolls forwards (more
// brake at a standstill would reverse), the handbrake on. A race hands the player's vehicle to it after
// the finish.
#include "platform/data/Registry.h"
#include "vehicles/Driver.h"

class HoldDriver : public Driver {
public:
    void Drive(const Vehicle& vehicle, VehicleControls& controls) override;
};
