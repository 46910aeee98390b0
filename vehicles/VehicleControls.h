#pragma once
// What a driver asks of a vehicle in one fixed step. Plain, comparable and cheap to copy: the replay
// records it, the ghost and the replay play it back, and every driver (the player's devices, the AI, the
// hold after the finish) produces it.
//
//   throttle  0..1   drive pedal
//   brake     0..1   foot brake; braking at a standstill reverses (car package) or brakes into reverse
//   steering -1..1   full left .. full right
//   handbrake 0..1   locks the rear wheels (a motorbike has none and ignores it)
//   nitro     bool   nitro requested (vehicles with a nitro tank)
#include <algorithm>
#include <cmath>

struct VehicleControls {
    float throttle = 0.0f;
    float brake = 0.0f;
    float steering = 0.0f;
    float handbrake = 0.0f;
    bool nitro = false;

    bool operator==(const VehicleControls&) const = default;

    // Controls may come from anywhere (a replay file, a script, a driver's arithmetic): values that are not
    // finite count as 0, the rest is clamped to its range.
    VehicleControls Sanitized() const {
        auto clamp = [](float v, float lo) { return std::isfinite(v) ? std::clamp(v, lo, 1.0f) : 0.0f; };
        return {clamp(throttle, 0.0f), clamp(brake, 0.0f), clamp(steering, -1.0f), clamp(handbrake, 0.0f), nitro};
    }
};
