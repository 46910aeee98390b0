#pragma once
// One recorded physics step of one racer, the record the replay and the ghost car keep in memory and
// play back. `ReplayManager` and `GhostVehicle` name these as their own nested records
// (`using VehicleState = Brumo::VehicleState;`), so both keep exactly the same shape.
//
// Frames are plain values: a recording holds them by value in chunks (replay/FrameChunks.h), so a
// frame is never changed after it is recorded and copying a lap copies its frames.
#include <type_traits>

#include "platform/core/Math.h"

namespace Brumo {

struct VehicleState {
    Vec3 Position;         // world position of the racer's root object, metres
    Quat Rotation;         // world rotation of the racer's root object (x y z w)
    Vec3 Velocity;         // linear velocity of the racer's body, m/s
    Vec3 AngularVelocity;  // angular velocity of the racer's body, rad/s, world axes
    float Throttle = 0;    // the controls applied in that step (vehicles/VehicleControls.h ranges)
    float Brake = 0;
    float Handbrake = 0;   // always 0 for a motorbike
    float Steer = 0;

    VehicleState() = default;
    VehicleState(Vec3 p, Quat r, Vec3 v, Vec3 av, float t, float b, float hb, float s)
        : Position(p), Rotation(r), Velocity(v), AngularVelocity(av), Throttle(t), Brake(b), Handbrake(hb), Steer(s) {}

    bool operator==(const VehicleState&) const = default;
};

// One recorded step of a motorbike's tilting chassis.
struct MotorbikeChassisState {
    Quat chassisRot;  // the chassis object's rotation relative to its parent

    MotorbikeChassisState() = default;
    explicit MotorbikeChassisState(Quat r) : chassisRot(r) {}

    bool operator==(const MotorbikeChassisState&) const = default;
};

// A motorbike's step: the body and its chassis in one record, so that whatever keeps, caches or clears
// a lap's frames keeps, caches or clears the chassis with them and the two never fall out of step.
struct MotorbikeFrame {
    VehicleState state;
    MotorbikeChassisState chassis;

    bool operator==(const MotorbikeFrame&) const = default;
};

// What one racer-step costs in memory (plus the unused tail of the last chunk).
static_assert(sizeof(VehicleState) <= 70, "a car's step must fit in 70 bytes");
static_assert(sizeof(MotorbikeFrame) <= 86, "a motorbike's step must fit in 86 bytes");
static_assert(std::is_trivially_copyable_v<VehicleState> && std::is_trivially_copyable_v<MotorbikeFrame>);

}  // namespace Brumo
