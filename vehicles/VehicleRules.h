#pragma once
// The rules of the framework's car and motorbike controllers that need no scene: the displayed speed, the
// gear table and the gear choice, the speed-reduced steering lock, the nitro tank, wheel slip flags and
// the anti-roll bar. The controllers gather their inputs, call these and apply the results.
#include <vector>

namespace Brumo::VehicleRules {

// Metres per second to the display unit.
constexpr float kMphFactor = 2.237f;
constexpr float kKphFactor = 3.6f;
// Kilometres per mile: the race's speed records and speed traps are in mph.
constexpr float kKphPerMph = 1.609344f;
constexpr float KphToMph(float kph) { return kph / kKphPerMph; }

// The speed shown and used by the vehicle logic: a whole number in the display unit, halves to the even
// neighbour, never negative and never -0.
float DisplayedSpeed(float metresPerSecond, float speedFactor);

// Upshift speeds: gear i (0-based entry i) starts at topSpeed × i / gears; the last entry is replaced by
// topSpeed + 60, so that the top gear is only reached past any speed the vehicle can hold. Fewer than one
// gear counts as one.
std::vector<float> GearSpeeds(float topSpeed, int numberOfGears);

// The displayed gear (1-based) after one frame at `speed`: up one when the speed reaches the entry of the
// current gear and the wheel turns forwards, then down one when below the entry of the gear beneath.
// Never indexes past the table's end: in the top gear there is no entry to reach, and an empty table or
// a gear out of range is clamped to the table first.
int ShiftGear(int currentGear, float speed, bool wheelTurnsForwards, const std::vector<float>& gearSpeeds);

// Engine pitch the sound moves towards in `gear`: speed over that gear's upshift speed, plus 1.
float EnginePitchTarget(float speed, int gear, const std::vector<float>& gearSpeeds);

// The steering lock at a speed: maxSteer at rest, shrinking linearly to half at `reachHalfAt` (the car
// uses twice its top speed, the bike three times).
float SteerLock(float maxSteer, float speed, float reachHalfAt);

// The nitro tank over `dt` seconds: burning empties it at depletionRate per second; not burning refills it
// at regenerationRate per second, but only while nitro is not requested (holding nitro with an empty tank
// blocks the refill). Measured in time, so a tank lasts as long at 30 frames a second as at 144.
float NitroTank(float capacity, bool burning, bool requested, float depletionRate, float regenerationRate, float dt);

// A wheel that slips this much emits particles, skidmarks and the skid sound.
bool Slipping(float forwardSlip, float sidewaysSlip, float forwardLimit, float sidewaysLimit);

// Anti-roll bar: a wheel's travel is 0 fully compressed .. 1 fully extended, 1 in the air; `contactY` is the
// contact point in the wheel object's local space, `mountY` its suspension mount (the collider's centre).
float AntiRollTravel(bool grounded, float contactY, float mountY, float radius, float suspensionDistance);
// The force pushing the left wheel down and the right wheel up (negative: the other way).
inline float AntiRollForce(float leftTravel, float rightTravel, float amount) {
    return (leftTravel - rightTravel) * amount;
}

}  // namespace Brumo::VehicleRules
