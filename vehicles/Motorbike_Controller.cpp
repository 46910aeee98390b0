/*
 * Runs a two-wheeled vehicle in two rhythms. Each physics step polls the driver into the input
 * fields, lets Ride set torque, steering and brakes while controllable, then limits speed, presses
 * the body down and takes out its roll. Each frame picks the gear, updates slip flags, poses the
 * visual wheels and refreshes currentSpeed. The physics step therefore works with the currentSpeed
 * of the last frame, and with the velocityDir and reversing flag left by the step before. Start
 * has to finish before a step does more than poll.
 */
#include "vehicles/Motorbike_Controller.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicles/VehicleParts.h"
#include "vehicles/VehicleRules.h"
#include "vehicles/Wheels.h"

namespace Brumo {

RL_COMPONENT(Motorbike_Controller, "Motorbike_Controller");

namespace {
constexpr float kCoastingForce = 250.0f;
// Compared with currentSpeed, so it means 10 mph or 10 km/h depending on _speedUnit.
constexpr float kReverseLimit = 10.0f;  // display units
}  // namespace

Rigidbody* Motorbike_Controller::rigid() const {
    // Asked many times a step; a component lookup walks the object's components.
    if (!rigid_) rigid_ = GetComponent<Rigidbody>();
    return rigid_.get();
}

// Display units per m/s: CalculateSpeed multiplies by it and SpeedLimiter divides by it to get
// back to m/s.
float Motorbike_Controller::SpeedFactor() const {
    return _speedUnit == SpeedUnit::KPH ? VehicleRules::kKphFactor : VehicleRules::kMphFactor;
}

float Motorbike_Controller::SpeedKmh() const {
    Rigidbody* rb = rigid();
    return rb ? rb->velocity().Magnitude() * 3.6f : 0.0f;
}

// Signed, unlike SpeedKmh: rolling backwards at 2 m/s gives -7.2, and a purely sideways slide
// gives 0. Both stay in km/h whatever _speedUnit says.
float Motorbike_Controller::ForwardSpeedKmh() const {
    Rigidbody* rb = rigid();
    return rb ? Vec3::Dot(rb->velocity(), transform()->forward()) * 3.6f : 0.0f;
}

// ---------------------------------------------------------------- start-up

void Motorbike_Controller::Start() {
    SetupRigidbody();
    SetupWheels();
    SetupGears();
    SetupAudio();
    SetupMisc();
    started_ = true;
}

void Motorbike_Controller::SetupRigidbody() {
    Rigidbody* rb = rigid();
    if (!rb) {
        Log::Error("Motorbike_Controller on \"{}\" has no Rigidbody; it cannot move", name());
        return;
    }
    rb->SetCenterOfMass(centerOfMass);
    // The roll is not frozen through the body's constraints: a zero inverse inertia about one axis makes
    // the physics library's gyroscopic term blow up. LeanChassis takes the roll out every step instead.
    rb->drag = 0.01f;
    rb->angularDrag = 0.0f;
    rb->maxAngularVelocity = 2.0f;
}

void Motorbike_Controller::SetupWheels() {
    wheeltransformList = {frontWheelTransform, rearWheelTransform};
    wheelcolliderList = {frontWheelCollider, rearWheelCollider};
    wheelsComponent.clear();
    for (WheelCollider* w : {frontWheelCollider.get(), rearWheelCollider.get()}) {
        Wheels* ws = w ? w->GetComponent<Wheels>() : nullptr;
        if (w && !ws) ws = w->gameObject()->AddComponent<Wheels>();
        // A missing wheel still adds a null entry, so index 0 stays the front and 1 the rear, as
        // WheelSpin expects.
        wheelsComponent.emplace_back(ws);
        if (ws) {
            ws->wheelCollider = w;
            ws->SetupWheelCollider(wheelMass, suspensionSpring, suspensionDamper);
        }
    }
}

void Motorbike_Controller::SetupGears() {
    gearSpeeds = VehicleRules::GearSpeeds(topSpeed, numberOfGears);
    currentGear = 1;
}

void Motorbike_Controller::SetupAudio() {
    VehicleParts::SetupEmitter(engineAudioSource.get(), engineSound, true);
    VehicleParts::SetupEmitter(nitroAudioSource.get(), nitroSound, false);
}

void Motorbike_Controller::SetupMisc() {
    topspeedCache = topSpeed;
    nitroTopSpeed = topSpeed + nitroAddedSpeed;
    speedLimit = topSpeed;
    if (GameObject* lights = brakelightGroup.get()) lights->SetActive(false);
    VehicleParts::SetupNitroGroup(nitroGroup.get());
    // Seeded with the real yaw so that the first SteerHelper call sees no turn. Starting from 0 on
    // a bike facing 8 degrees would swing its velocity by 4 degrees at the default steerHelper.
    currentRotation = transform()->yaw();
}

// ---------------------------------------------------------------- every frame

void Motorbike_Controller::Update() {
    ShiftGears();
    WheelSpin();
    WheelAllignment();
    // Comes last, so ShiftGears above still used the previous frame's speed.
    currentSpeed = CalculateSpeed();
}

float Motorbike_Controller::CalculateSpeed() const {
    Rigidbody* rb = rigid();
    return rb ? VehicleRules::DisplayedSpeed(rb->velocity().Magnitude(), SpeedFactor()) : 0.0f;
}

void Motorbike_Controller::ShiftGears() {
    if (gearSpeeds.empty()) SetupGears();
    WheelCollider* rear = rearWheelCollider.get();
    currentGear = VehicleRules::ShiftGear(currentGear, currentSpeed, rear && rear->rpm() > 0, gearSpeeds);
    EngineSound();
}

void Motorbike_Controller::EngineSound() {
    VehicleParts::EngineSound(engineAudioSource.get(), VehicleRules::EnginePitchTarget(currentSpeed, currentGear, gearSpeeds),
                              std::fabs(motorInput) + 0.75f);
}

void Motorbike_Controller::WheelSpin() {
    // Cleared first because a missing collider skips the loop body, and without any wheel the old
    // flag would otherwise stay.
    drifting = false;
    WheelCollider* colliders[2] = {frontWheelCollider.get(), rearWheelCollider.get()};
    for (size_t i = 0; i < 2 && i < wheelsComponent.size(); ++i) {
        Wheels* ws = wheelsComponent[i].get();
        WheelCollider* w = colliders[i];
        if (!w) continue;
        WheelHit hit;
        bool grounded = w->GetGroundHit(hit);
        if (ws)
            ws->shouldEmit =
                grounded && VehicleRules::Slipping(hit.forwardSlip, hit.sidewaysSlip, forwardSlipLimit, sidewaySlipLimit);
        // Each wheel overwrites it; the rear wheel, last, decides.
        drifting = grounded && std::fabs(hit.sidewaysSlip) >= 0.2f;
    }
}

void Motorbike_Controller::WheelAllignment() {
    // The visual wheels ride with the leaning chassis: placed at the colliders' wheel centres, turned
    // like the chassis, spun by the wheels' rpm and, in front, steered.
    float dt = Time::deltaTime();
    WheelCollider* colliders[2] = {frontWheelCollider.get(), rearWheelCollider.get()};
    GameObject* visuals[2] = {frontWheelTransform.get(), rearWheelTransform.get()};
    // Without a chassis the wheels follow the upright physics body and do not lean.
    Quat body = chassis ? chassis->transform()->rotation() : transform()->rotation();
    float steer = colliders[0] ? colliders[0]->steerAngle : 0.0f;
    for (int i = 0; i < 2; ++i) {
        WheelCollider* w = colliders[i];
        GameObject* m = visuals[i];
        if (!w || !m) continue;
        // Rpm becomes degrees per second: 300 rpm is 1800, so a 0.02 s frame adds 36 degrees.
        // Wrapping at 360 keeps the angle small enough for float precision.
        spin_[i] = Mathf::Repeat(spin_[i] + dt * (w->rpm() / 60.0f * 360.0f), 360.0f);
        Vec3 p;
        Quat ignored;
        w->GetWorldPose(p, ignored);
        Quat turn = i == 0 ? Quat::AngleAxis(steer, Vec3::up()) : Quat::identity();
        // Read from right to left: spin about the axle, then steer, then lean with the chassis.
        // With turn and spin swapped, the steering axis would roll round with the wheel.
        m->transform()->SetPositionAndRotation(p, body * turn * Quat::AngleAxis(spin_[i], Vec3::right()));
    }
    if (GameObject* bars = handlebars.get())
        bars->transform()->SetRotation(body * Quat::AngleAxis(steer, Vec3::up()));
}

// ---------------------------------------------------------------- every physics step

void Motorbike_Controller::FixedUpdate() {
    // Polled before the early return, so the input fields follow the driver even when nothing is
    // driven.
    const VehicleControls& c = PollDriver();
    motorInput = c.throttle;
    brakeInput = c.brake;
    steerInput = c.steering;
    handbrakeInput = c.handbrake;
    usingNitro = c.nitro;
    // The one null check for the body: Ride, SpeedLimiter, ApplyDownforce and LeanChassis use
    // rigid() without testing it.
    if (!started_ || !rigid()) return;
    if (controllable) Ride();
    SpeedLimiter();
    ApplyDownforce();
    LeanChassis();
    velocityDir = CalculateVelocityDirection();
}

Vec3 Motorbike_Controller::CalculateVelocityDirection() const {
    Rigidbody* rb = rigid();
    return rb ? transform()->InverseTransformDirection(rb->velocity()) : Vec3{};
}

void Motorbike_Controller::Ride() {
    Rigidbody* rb = rigid();
    WheelCollider* rear = rearWheelCollider.get();
    // Uses reversing from the previous step. Full brake at rest gives no drive in the first step,
    // since the flag is set only further down; in the next, the rear wheel gets -1000 N·m at the
    // default torque.
    if (currentSpeed <= speedLimit && rear) rear->motorTorque = engineTorque * (reversing ? -brakeInput : motorInput);
    currentSteerAngle = VehicleRules::SteerLock(maxSteerAngle, currentSpeed, topSpeed * 3.0f);
    if (WheelCollider* front = frontWheelCollider.get())
        front->steerAngle = std::clamp(steerInput * currentSteerAngle, -maxSteerAngle, maxSteerAngle);
    // Has to follow the torque line above, because braking overrides the rear motor torque just
    // set.
    Brake();
    SteerHelper();
    Traction();
    // The brake input doubles as reverse throttle once the bike no longer rolls forwards.
    // Releasing it restores the full speed limit.
    if (brakeInput > 0 && velocityDir.z <= 0.01f) {
        reversing = true;
        speedLimit = kReverseLimit;
    } else {
        reversing = false;
        speedLimit = topSpeed;
    }
    if (speedLimit > currentSpeed && motorInput > 0) rb->AddForce(transform()->forward() * boost);
    if (enableSlipstream) Slipstream();
    if (enableNitro) Nitro();
}

void Motorbike_Controller::Brake() {
    Rigidbody* rb = rigid();
    WheelCollider* front = frontWheelCollider.get();
    WheelCollider* rear = rearWheelCollider.get();
    if (!reversing && brakeInput > 0) {
        // Against forward travel only, and never more than stops the bike within the step.
        float vz = velocityDir.z;
        if (vz > 0.01f) {
            // The force that would use up all forward momentum in one step. For 200 kg at 0.5 m/s
            // and 0.02 s it is 5000 N, which wins over the default 8000 N; at 1 m/s it is 10000 N
            // and the brake force applies in full. The floor on the time avoids dividing by zero.
            float stop = rb->mass * vz / std::max(Time::deltaTime(), 1e-4f);
            rb->AddForce(-transform()->forward() * std::min(brakeForce * brakeInput, stop));
        }
        if (rear) {
            rear->brakeTorque = brakeInput * brakeTorque;
            rear->motorTorque = 0.0f;
        }
        if (front) front->brakeTorque = 0.0f;
    } else {
        if (front) front->brakeTorque = 0.0f;
        if (rear) rear->brakeTorque = 0.0f;
    }
    // Coasting drag of fixed size against the direction of travel. The 1 m/s threshold keeps it
    // from pushing a nearly still bike back and forth.
    if (motorInput == 0 && brakeInput == 0 && rb->velocity().Magnitude() > 1.0f)
        rb->AddForce(transform()->forward() * (velocityDir.z >= 0.01f ? -kCoastingForce : kCoastingForce));
    // The bike shows its brake light while braking, as the car does.
    if (GameObject* lights = brakelightGroup.get()) {
        // Reversing lights it too, as that is also brake input.
        bool on = brakeInput > 0.3f;
        if (lights->activeSelf() != on) lights->SetActive(on);
    }
}

void Motorbike_Controller::SpeedLimiter() {
    if (currentSpeed <= speedLimit) return;
    Rigidbody* rb = rigid();
    Vec3 v = rb->velocity();
    float len = v.Magnitude();
    Vec3 dir = len > 0.00001f ? v / len : Vec3{};
    // Keeps the direction and cuts only the length, vertical part included. The limit is in
    // display units, hence the division.
    rb->SetVelocity(dir * (speedLimit / SpeedFactor()));
    if (WheelCollider* rear = rearWheelCollider.get()) rear->motorTorque = 0.0f;
}

void Motorbike_Controller::ApplyDownforce() {
    Rigidbody* rb = rigid();
    // Grows linearly with speed along the bike's own down axis: at the default 100, 20 m/s gives
    // 2000 N.
    rb->AddForce(-transform()->up() * downforce * rb->velocity().Magnitude());
}

void Motorbike_Controller::SteerHelper() {
    for (WheelCollider* w : {frontWheelCollider.get(), rearWheelCollider.get()})
        if (!w || !w->isGrounded()) return;
    float yaw = transform()->yaw();
    // Turns the velocity by part of the yaw change since the last grounded step: 2 degrees at
    // steerHelper 0.5 turns it by 1. Changes of 10 degrees or more, such as a yaw that wraps round
    // or a long turn in the air, are only recorded.
    if (std::fabs(currentRotation - yaw) < 10.0f) {
        Rigidbody* rb = rigid();
        rb->SetVelocity(Quat::AngleAxis((yaw - currentRotation) * steerHelper, Vec3::up()) * rb->velocity());
    }
    currentRotation = yaw;
}

void Motorbike_Controller::Traction() {
    if (WheelCollider* rear = rearWheelCollider.get()) rear->sidewaysFriction.stiffness = traction + 1.0f;
}

void Motorbike_Controller::LeanChassis() {
    Rigidbody* rb = rigid();
    Transform* t = transform();
    // The body's own roll is reset every step, whatever leans the chassis.
    Vec3 e = t->eulerAngles();
    if (e.z != 0.0f) {
        Quat upright = Quat::Euler(e.x, e.y, 0.0f);
        rb->SetRotation(upright);
        // The transform is set as well, so the velocity conversion below already uses the upright
        // axes.
        t->SetRotation(upright);
        Vec3 w = rb->localAngularVelocity();
        if (w.z != 0.0f) rb->SetLocalAngularVelocity({w.x, w.y, 0.0f});
    }
    // Setting it rebuilds the body's mass properties, so only when the scale changed it.
    Vec3 com = Vec3::Scale(centerOfMass, t->localScale());
    if ((rb->centerOfMass() - com).SqrMagnitude() > 1e-10f) rb->SetCenterOfMass(com);

    GameObject* body = chassis.get();
    if (!body || leanSuspended) return;
    Vec3 v = t->InverseTransformDirection(rb->velocity());
    Vec3 w = rb->localAngularVelocity();
    // The sign flips with the direction of travel, so the lean suits the path when rolling
    // backwards. At 60, a yaw rate of 0.5 rad/s going forwards asks for -30 degrees.
    float target = leanAmount * (v.z > 0 ? -w.y : w.y);
    // Closes a share of the gap each step: 2.5 × 0.02 s is 5%, so from 0 towards -30 the first
    // step reaches -1.5. Clamping the share to 1 prevents overshoot on a long step.
    lean += (target - lean) * Mathf::Clamp01(leanDamping * Time::deltaTime());
    lean = std::clamp(lean, -maxLeanAngle, maxLeanAngle);
    Vec3 local = body->transform()->localEulerAngles();
    body->transform()->SetLocalRotation(Quat::Euler(0.0f, local.y, lean));
}

void Motorbike_Controller::Slipstream() { VehicleParts::Slipstream(*this); }

void Motorbike_Controller::Nitro() { nitroBurning_ = VehicleParts::Nitro(*this); }

void Motorbike_Controller::OnCollisionEnter(const Collision& collision) {
    VehicleParts::CrashSound(collision, crashSounds, currentSpeed);
}

}  // namespace Brumo
