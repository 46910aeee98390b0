#pragma once
// The vehicles' preference keys: how the ramp game's car is steered.
#include "platform/prefs/PrefKey.h"

namespace PrefKeys {

// Ramp-game steering: 0 = touch buttons, 1 = tilt, 2 = steering wheel.
inline constexpr IntKey SteerControl{"SteerControl", 0};

}  // namespace PrefKeys
