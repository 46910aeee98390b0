#pragma once
// A driver whose controls are set from code and handed to the vehicle as they stand: tests, tools and
// scripted runs write `controls` and the vehicle applies them at its next step.
#include "platform/data/Registry.h"
#include "vehicles/Driver.h"

class ScriptedDriver : public Driver {
public:
    VehicleControls controls;
    void Drive(const Vehicle&, VehicleControls& out) override { out = controls; }
};
