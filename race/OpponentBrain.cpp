/*
 * Turns one set of readings into pedals and steering, keeping no state of its own between calls.
 * The avoidance steer from ReadSensors reaches Navigate inside the Situation; Navigate picks a
 * speed and an aim point, then hands pedals and steer to FeedInput. StepOvertake and StepStuck
 * change only the structs passed in, whose avoidOffset and reverse flag the caller feeds to a
 * later Navigate.
 */
#include "race/OpponentBrain.h"

#include <algorithm>
#include <cmath>

namespace Brumo::OpponentBrain {

namespace {
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float FiniteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

SensorReading ReadSensors(const RayHits& rays, float avoidanceSensitivity) {
    SensorReading r;
    auto live = [&](Ray k) { return rays[k].hit && rays[k].racer && !rays[k].ignoreLayer; };
    for (Ray k : {CentreForward, RightForward, LeftForward})
        if (rays[k].hit) r.somethingFront = true;
    r.racerAhead = live(CentreForward);
    // Rays to the right push left (negative), rays to the left push right; a later ray overrides.
    const float push = 0.5f * avoidanceSensitivity;
    // Walls set the side flags but never steer. At sensitivity 0.1, racers on both Right90 and
    // Left90 give +0.05, since Left90 comes last.
    for (Ray k : {Right30, Left30, Right90, Left90}) {
        const bool right = k == Right30 || k == Right90;
        if (!rays[k].hit) continue;
        (right ? r.somethingRight : r.somethingLeft) = true;
        if (live(k)) r.avoidanceSteer = right ? -push : push;
    }
    return r;
}

Decision Navigate(const Tuning& t, const Situation& s) {
    Decision d;
    const float top = std::max(FiniteOr(s.topSpeed, 0), 0.0f);
    const float speed = FiniteOr(s.currentSpeed, 0);
    const float approach = FiniteOr(s.approachAngle, 0);
    const float spinning = FiniteOr(s.spinRate, 0) * t.cautionAmount;
    // Spin 0.75 rad/s weighted by 30 gives 22.5, half of a 45 degree cautionAngle: caution 0.5.
    // With top speed 100 and cautionSpeed 0.3 the required speed is then 65. The zero test avoids
    // a division by zero.
    d.cautionRequired = t.cautionAngle == 0 ? 0 : std::clamp(std::max(spinning, approach) / t.cautionAngle, 0.0f, 1.0f);
    d.requiredSpeed = top + d.cautionRequired * (top * t.cautionSpeed - top);

    // Noise 0.5 means no wander; 0 and 1 reach the full distance to either side.
    const float offset = s.overtaking ? s.avoidOffset : t.maxWanderDistance * (2 * std::clamp(s.wanderNoise, 0.0f, 1.0f) - 1);
    d.aimLocal = s.targetLocal + s.targetRightLocal * FiniteOr(offset, 0);

    const float sensitivity = d.requiredSpeed < speed ? t.brakeSensitivity : t.accelerationSensitivity;
    const float noise = std::clamp(FiniteOr(s.throttleNoise, 0.5f), 0.0f, 1.0f);
    d.throttle = std::clamp((d.requiredSpeed - speed) * sensitivity, -1.0f, 1.0f) *
                 (1 - t.accelerationWander + noise * t.accelerationWander);

    // An aim that is not a number (nothing ahead on the route) steers straight on.
    d.targetAngle = Finite(d.aimLocal) ? std::atan2(d.aimLocal.x, d.aimLocal.z) * kRad2Deg : 0.0f;
    d.newSteer = std::clamp(d.targetAngle * t.steerSensitivity, -1.0f, 1.0f);
    d.controls = FeedInput(d.throttle, d.throttle, d.newSteer, s.reverse, FiniteOr(s.avoidanceSteer, 0));
    return d;
}

VehicleControls FeedInput(float motor, float brake, float steer, bool reverse, float avoidanceSteer) {
    VehicleControls c;
    if (reverse) {
        motor = 0;
        brake = 1;
        steer = -steer;
    } else {
        motor = std::clamp(motor, 0.0f, 1.0f);
        // The pedals share one signed value: -0.4 becomes no throttle and 0.4 brake.
        brake = std::clamp(-brake, 0.0f, 1.0f);
    }
    // Added after the mirroring, so the push keeps its side in reverse.
    steer += avoidanceSteer;
    c.throttle = motor;
    c.brake = brake;
    c.steering = steer + avoidanceSteer;
    c.handbrake = 0;
    return c.Sanitized();
}

void StepOvertake(Overtake& o, float dt, bool hasOther, const Vec3& otherLocal, float maxTime, float strength) {
    if (!o.active) return;
    o.counter += dt;
    if (o.counter <= maxTime) {
        o.avoidOffset = std::atan2(otherLocal.x, otherLocal.z) >= 0 ? -strength : strength;
    } else {
        // avoidOffset keeps its old value, but Navigate ignores it once overtaking is false.
        o.End();
        return;
    }
    // With no other racer, only the time limit ends the overtake.
    if (hasOther) {
        const float distance = otherLocal.Magnitude();
        // Behind (more than 90° off the nose) and clear of it, or far away in any direction.
        if ((otherLocal.z < 0 && distance > 5) || distance > 20) o.End();
    }
}

StuckResult StepStuck(StuckTimers& t, float dt, bool checking, float currentSpeed, bool somethingFront,
                      float respawnTime) {
    StuckResult r;
    if (t.reverse) {
        if (t.reverseTimer < kReverseFor) {
            t.reverseTimer += dt;
        } else {
            t.reverse = false;
            t.reverseTimer = 0;
        }
    }
    if (!checking) return r;
    if (!(currentSpeed > kStuckSpeed)) {  // NaN counts as stuck
        t.stuckTimer += dt;
        // stuckTimer runs on while reversing, so a racer still slow when reverse ends starts
        // another at once, until respawnTime is reached.
        if (t.stuckTimer >= kReverseAfter && !t.reverse && somethingFront) {
            t.reverse = true;
            r.startedReverse = true;
        }
    } else {
        t.stuckTimer = 0;
    }
    if (t.stuckTimer >= respawnTime) {
        t.stuckTimer = 0;
        r.respawn = true;
    }
    return r;
}

}  // namespace Brumo::OpponentBrain
