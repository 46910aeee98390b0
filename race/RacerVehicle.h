#pragma once
// What the race rules need from a racer's vehicle and drivers, in one place. A racer carries one Vehicle
// (the car-physics package's car, the framework's car or motorbike); everything here asks that Vehicle,
// never which class it is. A racer's vehicle holds one driver at a time (vehicles/Vehicle.h); the
// functions below choose it.
#include <cstdint>

#include "platform/core/Math.h"
#include "vehicles/VehicleRules.h"

class GameObject;
class Vehicle;

namespace Brumo::RacerVehicle {

// Releases or holds the racer's vehicle (drive forces are applied only while controllable).
void SetControllable(GameObject* racer, bool controllable);
// The vehicle's speed in miles per hour, whatever unit its controller shows; 0 without a vehicle.
float SpeedMph(GameObject* racer);
// World velocity of the racer's physics body; zero without one.
Vec3 Velocity(GameObject* racer);
// Stops the body: velocity and angular velocity to zero.
void Halt(GameObject* racer);
// Puts the racer at a pose at once (body and transform).
void Teleport(GameObject* racer, const Vec3& position, const Quat& rotation);
// Teleports so far in the process: what has seen the racers where they were can tell they may have moved.
uint64_t TeleportCount();
// The racer's vehicle, nullptr without one.
Vehicle* VehicleOf(GameObject* racer);
// The vehicle's top speed in km/h, 0 without a vehicle.
float TopSpeedKmh(GameObject* racer);
// Driver switching: the AI driver (OpponentControl, added when missing), the player's devices (added when
// missing; under --autoplay the AI driver instead), the hold after the finish (no throttle, brakes and
// the handbrake on), or nobody (the vehicle rolls to a stop under its own brakes).
void UseAIDriver(GameObject* racer);
void UsePlayerInput(GameObject* racer);
void Hold(GameObject* racer);
void DisableInput(GameObject* racer);

// Unit conversions of speed-trap readings.
constexpr float kKphPerMph = VehicleRules::kKphPerMph;
using VehicleRules::KphToMph;

}  // namespace Brumo::RacerVehicle
