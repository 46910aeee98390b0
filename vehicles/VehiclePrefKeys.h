#pragma once
// The vehicles' preference keys: how the ramp game's car is steered, and the paint and rims the garage put
// on each vehicle (read by the garage and the race alike, see VehicleDescription).
#include <string>
#include <string_view>

#include "platform/prefs/PrefKey.h"

namespace PrefKeys {

// Ramp-game steering: 0 = touch buttons, 1 = tilt, 2 = steering wheel.
inline constexpr IntKey SteerControl{"SteerControl", 0};

// Read only when present: position in the garage's colour (rim) list applied to that vehicle.
inline BuiltPrefKey<int32_t> CurrentBodyColorKey(std::string_view vehicleName) {
    return {"CurrentBodyColor" + std::string(vehicleName), 0};
}
inline BuiltPrefKey<int32_t> CurrentRimKey(std::string_view vehicleName) {
    return {"CurrentRim" + std::string(vehicleName), 0};
}

}  // namespace PrefKeys
