#pragma once
// The player's vehicle as the garage made it: which template, and the paint and rims put on it. The
// garage's showroom and the race's grid both build the template and dress it with `Dress`, which reads
// the stored options ("CurrentBodyColor" and "CurrentRim" + the vehicle's garage name) through the
// template's own `VehicleLivery`, so the turntable and the grid show the same vehicle.
#include <cstdint>
#include <string>

#include "platform/core/GameObject.h"
#include "vehicles/VehicleLivery.h"

struct VehicleDescription {
    std::string templatePath;  // e.g. "PlayerVehicles/Apex"; empty when not known to the reader
    std::string vehicleName;   // the garage's name; empty for a vehicle without a livery
    int32_t paint = -1;        // stored colour position; -1 keeps the template's own paint
    int32_t rim = -1;          // stored rim position; -1 keeps the template's own rims
    std::string paintTexture;  // what `paint` puts on the body; empty with paint -1
    std::string rimTexture;

    bool operator==(const VehicleDescription&) const = default;

    // What the store says for the vehicle carrying `livery`. A stored position outside the livery's
    // options, or stored as another kind, is logged and left out (the template's own look stays).
    static VehicleDescription Stored(const VehicleLivery& livery);
    // Paints `root`'s livery parts as described; the template's own look where nothing is described.
    void ApplyTo(GameObject& root) const;
    // The stored description of `root` (from the livery on it), applied to it: the one call the garage and
    // the race make. A vehicle without a livery is left as built and described by its template alone.
    static VehicleDescription Dress(GameObject& root, std::string templatePath);
};
