/*
 * Computes speeds, gears, steering, nitro and suspension values from the arguments alone. Nothing
 * is remembered between calls, so the caller passes the previous gear or tank level back in each
 * time. The table from GearSpeeds feeds both ShiftGear and EnginePitchTarget, which must be given
 * the same one to agree.
 */
#include "vehicles/VehicleRules.h"

#include <algorithm>
#include <cmath>

namespace Brumo::VehicleRules {

float DisplayedSpeed(float metresPerSecond, float speedFactor) {
    float v = std::fabs(metresPerSecond * speedFactor);
    if (!std::isfinite(v)) return 0.0f;
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    float r = std::nearbyint(v);
    return r > 0.0f ? r : 0.0f;  // +0, never -0
}

std::vector<float> GearSpeeds(float topSpeed, int numberOfGears) {
    int n = std::max(1, numberOfGears);
    std::vector<float> out(static_cast<size_t>(n));
    // A top speed of 200 with 5 gears gives 0, 40, 80, 120 and, after the replacement below, 260.
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = topSpeed * static_cast<float>(i) / static_cast<float>(n);
    out.back() = topSpeed + 60.0f;
    return out;
}

int ShiftGear(int currentGear, float speed, bool wheelTurnsForwards, const std::vector<float>& gearSpeeds) {
    int n = static_cast<int>(gearSpeeds.size());
    if (n == 0) return 1;
    int gear = std::clamp(currentGear, 1, n);
    // Entry `gear` is the upshift speed of the current gear; the top gear has none.
    if (gear < n && speed >= gearSpeeds[static_cast<size_t>(gear)] && wheelTurnsForwards) ++gear;
    // Cannot undo the upshift above, which required this same entry to be reached. With entries 0,
    // 40, 80, speed 40 moves gear 1 to 2, and 39 brings it back. One call moves at most one gear.
    if (gear > 1 && speed < gearSpeeds[static_cast<size_t>(gear - 1)]) --gear;
    return gear;
}

float EnginePitchTarget(float speed, int gear, const std::vector<float>& gearSpeeds) {
    if (gearSpeeds.empty()) return 1.0f;
    // The top gear has no entry of its own and uses the last one. In gear 1 with an entry of 40,
    // speed 20 gives 1.5.
    size_t i = static_cast<size_t>(std::clamp(gear, 0, static_cast<int>(gearSpeeds.size()) - 1));
    float top = gearSpeeds[i];
    return top > 0.0f ? speed / top + 1.0f : 1.0f;
}

float SteerLock(float maxSteer, float speed, float reachHalfAt) {
    // With a lock of 40 and half reached at 200, speed 100 gives 30. A reach of zero or less gives
    // half the lock at any speed.
    float t = reachHalfAt > 0.0f ? std::clamp(speed / reachHalfAt, 0.0f, 1.0f) : 1.0f;
    return maxSteer + (maxSteer * 0.5f - maxSteer) * t;
}

float NitroTank(float capacity, bool burning, bool requested, float depletionRate, float regenerationRate, float dt) {
    // The tank stays between empty at 0 and full at 1 as it drains and refills.
    if (burning) return std::max(0.0f, capacity - depletionRate * dt);
    if (!requested && regenerationRate > 0.0f) return std::min(1.0f, capacity + regenerationRate * dt);
    return capacity;
}

bool Slipping(float forwardSlip, float sidewaysSlip, float forwardLimit, float sidewaysLimit) {
    return std::fabs(forwardSlip) >= forwardLimit || std::fabs(sidewaysSlip) >= sidewaysLimit;
}

float AntiRollTravel(bool grounded, float contactY, float mountY, float radius, float suspensionDistance) {
    if (!grounded || suspensionDistance <= 0.0f) return 1.0f;
    // With radius 0.3, suspension 0.2 and the contact 0.4 below the mount, travel is 0.5. The
    // result is not clamped.
    return (-(contactY - mountY) - radius) / suspensionDistance;
}

}  // namespace Brumo::VehicleRules
