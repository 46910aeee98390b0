#include "vehicles/CarAutopilot.h"

#include <algorithm>
#include <cmath>

#include "vehicles/Vehicle.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

RL_COMPONENT(CarAutopilot, "CarAutopilot");

namespace {
Vec3 Flat(const Vec3& v) { return {v.x, 0.0f, v.z}; }
}  // namespace

int CarAutopilot::targetCount() const {
    return static_cast<int>(targetObjects.empty() ? targets.size() : targetObjects.size());
}

bool CarAutopilot::TargetAt(int index, Vec3& point, float& speedKmh) const {
    if (index < 0 || index >= targetCount()) return false;
    auto i = static_cast<size_t>(index);
    if (!targetObjects.empty()) {
        GameObject* go = targetObjects[i].get();
        if (!go) return false;
        point = go->transform()->position();
    } else {
        point = targets[i];
    }
    speedKmh = i < targetSpeeds.size() ? targetSpeeds[i] : targetSpeed;
    return true;
}

Vec3 CarAutopilot::CurrentTargetPoint() const {
    Vec3 p = transform()->position();
    float speed;
    if (!nextTarget) TargetAt(current_, p, speed);
    return p;
}

void CarAutopilot::Restart() {
    current_ = 0;
    finished_ = false;
}

void CarAutopilot::OnEnable() {
    if (Vehicle* v = GetComponent<Vehicle>()) {
        if (v->driver() != this) previous_ = v->driver();
        v->SetDriver(this);
    }
}

void CarAutopilot::OnDisable() {
    if (Vehicle* v = GetComponent<Vehicle>())
        if (v->driver() == this) v->SetDriver(previous_.get());
    previous_ = nullptr;
}

void CarAutopilot::Drive(const Vehicle& vehicle, VehicleControls& c) {
    Transform* t = transform();
    Vec3 pos = t->position();

    Vec3 target;
    float wanted = targetSpeed;
    bool have = false;
    if (nextTarget) {
        have = nextTarget(vehicle, target, wanted);
    } else {
        while (!finished_) {
            if (!TargetAt(current_, target, wanted)) {
                // A target object that is gone is skipped; past the last one the drive is over.
                if (current_ < targetCount()) {
                    ++current_;
                    continue;
                }
                if (loop && targetCount() > 0) {
                    current_ = 0;
                    continue;
                }
                finished_ = true;
                break;
            }
            // Reached when close, or when the car is already past the target's crossing line (the line
            // through it square to the way from the previous target).
            Vec3 prev;
            float ignored;
            bool hasPrev = TargetAt(current_ - 1, prev, ignored);
            Vec3 toTarget = Flat(target - pos);
            bool reached = toTarget.Magnitude() < arriveRadius;
            if (!reached && hasPrev) {
                Vec3 lane = Flat(target - prev);
                reached = lane.SqrMagnitude() > 1e-4f && Vec3::Dot(lane, toTarget) < 0 &&
                          toTarget.Magnitude() < 4.0f * arriveRadius;
            }
            if (!reached) {
                have = true;
                break;
            }
            ++current_;
        }
    }

    if (!have) {
        // Brake while still rolling forwards; once stopped the car's own hold keeps it (more brake at a
        // standstill would reverse).
        c.brake = vehicle.ForwardSpeedKmh() > 1.0f ? std::clamp(brakeAtEnd, 0.0f, 1.0f) : 0.0f;
        return;
    }

    // Heading error on the ground plane, in radians (positive: the target is to the right).
    Vec3 local = t->InverseTransformDirection(target - pos);
    float error = std::atan2(local.x, std::max(local.z, -1e3f));
    if (local.x == 0 && local.z == 0) error = 0;
    c.steering = std::clamp(error * steerGain, -1.0f, 1.0f);

    float turn = std::clamp(std::fabs(error) / (kPi * 0.5f), 0.0f, 1.0f);
    float desired = wanted * (1.0f - std::clamp(slowForTurns, 0.0f, 1.0f) * turn);
    float speed = vehicle.ForwardSpeedKmh();
    c.throttle = std::clamp((desired - speed) / 10.0f, 0.0f, 1.0f);
    c.brake = speed > desired + 8.0f ? std::clamp((speed - desired) / 20.0f, 0.0f, 1.0f) : 0.0f;
}
