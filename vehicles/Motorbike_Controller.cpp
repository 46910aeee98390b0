#include "vehicles/Motorbike_Controller.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicles/VehicleRules.h"
#include "vehicles/Wheels.h"

namespace Brumo {

RL_COMPONENT(Motorbike_Controller, "Motorbike_Controller");

Motorbike_Controller::Motorbike_Controller() {
    engineTorque = 1000;   // rear wheel at full input
    brakeTorque = 1000;    // rear wheel at full input
    maxReverseSpeed = 10;  // not scene data: a bike backs up slowly
    boost = 2000;
    brakeForce = 8000;
    downforce = 100;
    steerHelper = 0.5f;
    wheelMass = 150;
    suspensionSpring = 60000;
    suspensionDamper = 4500;
}

// ---------------------------------------------------------------- start-up

void Motorbike_Controller::SetupRigidbody() {
    Rigidbody* rb = SetupBody("Motorbike_Controller");
    if (!rb) return;
    // The roll is not frozen through the body's constraints: a zero inverse inertia about one axis makes
    // the physics library's gyroscopic term blow up. LeanChassis takes the roll out every step instead.
    rb->maxAngularVelocity = 2.0f;
}

void Motorbike_Controller::SetupWheels() {
    wheeltransformList = {frontWheelTransform, rearWheelTransform};
    wheelcolliderList = {frontWheelCollider, rearWheelCollider};
    SetupWheelList();
}

// ---------------------------------------------------------------- every frame

void Motorbike_Controller::Update() {
    ShiftGears();
    WheelSpin();
    WheelAllignment();
    // Comes last, so ShiftGears above still used the previous frame's speed.
    currentSpeed = CalculateSpeed();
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

void Motorbike_Controller::Ride() {
    WheelCollider* rear = rearWheelCollider.get();
    if (currentSpeed <= speedLimit && rear) rear->motorTorque = engineTorque * (reversing ? -brakeInput : motorInput);
    currentSteerAngle = VehicleRules::SteerLock(maxSteerAngle, currentSpeed, topSpeed * 3.0f);
    if (WheelCollider* front = frontWheelCollider.get())
        front->steerAngle = std::clamp(steerInput * currentSteerAngle, -maxSteerAngle, maxSteerAngle);
    Brake();
    SteerHelper();
    Traction();
    SelectReverse();
    Accelerate();
}

void Motorbike_Controller::Brake() {
    WheelCollider* front = frontWheelCollider.get();
    WheelCollider* rear = rearWheelCollider.get();
    if (!reversing && brakeInput > 0) {
        BrakeForce();
        if (rear) {
            rear->brakeTorque = brakeInput * brakeTorque;
            rear->motorTorque = 0.0f;
        }
        if (front) front->brakeTorque = 0.0f;
    } else {
        if (front) front->brakeTorque = 0.0f;
        if (rear) rear->brakeTorque = 0.0f;
    }
    // The bike shows its brake light while braking, as the car does.
    CoastAndBrakeLights();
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

}  // namespace Brumo
