/*
 * Runs the car in two rhythms that meet in shared fields. Update turns wheel contacts into slip,
 * drift and penalty flags and stores currentSpeed; the physics step then uses that speed for the
 * limiter, the steering lock and the turning torque. Drive writes motor torque, brakes and
 * steering to the wheel colliders, and StabilizerBars adds forces to the body. Loops over the
 * wheels share one index order, front left, front right, rear left, rear right, so the set-up
 * lists must keep it.
 */
#include "vehicles/Car_Controller.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicles/VehicleParts.h"
#include "vehicles/VehicleRules.h"
#include "vehicles/Wheels.h"

namespace Brumo {

RL_COMPONENT(Car_Controller, "Car_Controller");

namespace {
constexpr float kTurningTorque = 5000.0f;   // N·m of yaw at full steer and throttle
}  // namespace

WheelCollider* Car_Controller::wheel(int i) const {
    switch (i) {
        case 0: return FL_WheelCollider.get();
        case 1: return FR_WheelCollider.get();
        case 2: return RL_WheelCollider.get();
        case 3: return RR_WheelCollider.get();
        default: return nullptr;
    }
}

bool Car_Controller::drivenWheel(int i) const {
    if (_propulsion == Propulsion::RWD) return i == 2 || i == 3;
    if (_propulsion == Propulsion::FWD) return i == 0 || i == 1;
    return false;
}

// ---------------------------------------------------------------- start-up

void Car_Controller::SetupRigidbody() { SetupBody("Car_Controller"); }

// The lists are filled before SetupWheelList runs, in the order of wheel(i): WheelSpin pairs
// wheelsComponent[i] with wheel(i), and CheckForPenalty takes entry 3 as the rear right.
void Car_Controller::SetupWheels() {
    wheeltransformList = {FL_Wheel, FR_Wheel, RL_Wheel, RR_Wheel};
    wheelcolliderList = {FL_WheelCollider, FR_WheelCollider, RL_WheelCollider, RR_WheelCollider};
    SetupWheelList();
}

void Car_Controller::ApplyDriftSetup() {
    // With traction at 0, Traction() sets the driven wheels' sideways stiffness to exactly 1.
    steerHelper = 0.0f;
    traction = 0.0f;
    if (_propulsion == Propulsion::FWD) {
        _propulsion = Propulsion::RWD;
        if (!driftSetupDone_) Log::Info("Setting propulsion to RWD for the drift race");
    }
    driftSetupDone_ = true;
}

// ---------------------------------------------------------------- every frame

void Car_Controller::Update() {
    ShiftGears();
    // The visual wheels only show: a headless run, which draws nothing, leaves them where they are.
    if (!VehicleParts::EffectsHidden()) WheelAllignment();
    WheelSpin();
    DriftController();
    onPenaltySurface = CheckForPenalty();
    // Drive and StabilizerBars read this stored value instead of measuring the speed themselves.
    currentSpeed = CalculateSpeed();
}

void Car_Controller::WheelAllignment() {
    const Ref<GameObject>* visuals[] = {&FL_Wheel, &FR_Wheel, &RL_Wheel, &RR_Wheel};
    for (int i = 0; i < 4; ++i) {
        WheelCollider* w = wheel(i);
        GameObject* m = visuals[i]->get();
        if (!w || !m) continue;
        Vec3 p;
        Quat r;
        w->GetWorldPose(p, r);
        m->transform()->SetPositionAndRotation(p, r);
    }
}

void Car_Controller::WheelSpin() {
    for (int i = 0; i < 4 && i < static_cast<int>(wheelsComponent.size()); ++i) {
        Wheels* ws = wheelsComponent[static_cast<size_t>(i)].get();
        WheelCollider* w = wheel(i);
        if (!ws || !w) continue;
        WheelHit hit;
        // The ground test comes first because the slips mean something only with a contact; a
        // wheel in the air clears its flag.
        ws->shouldEmit = w->GetGroundHit(hit) &&
                         VehicleRules::Slipping(hit.forwardSlip, hit.sidewaysSlip, forwardSlipLimit, sidewaySlipLimit);
    }
}

void Car_Controller::DriftController() {
    WheelCollider* rl = RL_WheelCollider.get();
    WheelHit hit;
    // Only the rear left wheel decides, and the slip's sign is dropped: with a limit of 0.3, a
    // slip of -0.4 counts as drifting.
    drifting = rl && rl->GetGroundHit(hit) && std::fabs(hit.sidewaysSlip) > sidewaySlipLimit;
}

bool Car_Controller::CheckForPenalty() const {
    if (wheelsComponent.size() < 4) return false;
    Wheels* rr = wheelsComponent[3].get();
    return rr && rr->wheelOnPenaltySurface;
}

// ---------------------------------------------------------------- every physics step

void Car_Controller::Drive() {
    float dt = Time::deltaTime();
    // In reverse the brake input becomes the throttle: engineTorque 1000 and brakeInput 0.5 give
    // -500 on each driven wheel.
    if (currentSpeed <= speedLimit)
        for (int i = 0; i < 4; ++i)
            if (WheelCollider* w = wheel(i); w && drivenWheel(i))
                w->motorTorque = engineTorque * (reversing ? -brakeInput : motorInput);
    // Must follow the motor torque above, since braking sets it back to zero on the driven wheels.
    Brake();
    SteerHelper();
    Traction();

    currentSteerAngle = VehicleRules::SteerLock(maxSteerAngle, currentSpeed, topSpeed * 2.0f);
    float steer = std::clamp(steerInput * currentSteerAngle, -maxSteerAngle, maxSteerAngle);
    for (WheelCollider* w : {FL_WheelCollider.get(), FR_WheelCollider.get()})
        if (w) w->steerAngle = steer;

    // Torque and brakes have already used `reversing`, so a change made here reaches them on the
    // next step.
    SelectReverse();

    if (GameObject* sw = VehicleParts::EffectsHidden() ? nullptr : steeringWheel.get()) {
        // The wheel in the cockpit is tilted 10° and turns twice the road wheels' angle.
        WheelCollider* fl = FL_WheelCollider.get();
        Quat want = transform()->rotation() * Quat::Euler(10.0f, 0.0f, -2.0f * (fl ? fl->steerAngle : 0.0f));
        // Eases towards the wanted angle: a step of 0.02 s covers a tenth of what remains.
        sw->transform()->SetRotation(Quat::Lerp(sw->transform()->rotation(), want, 5.0f * dt));
    }
    Accelerate();
}

void Car_Controller::Brake() {
    // A handbrake input of 0.1 or more switches the foot brake off.
    if (!reversing && brakeInput > 0 && handbrakeInput < 0.1f) {
        BrakeForce();
        for (int i = 0; i < 4; ++i)
            if (WheelCollider* w = wheel(i)) {
                w->brakeTorque = drivenWheel(i) ? brakeInput * brakeTorque : 0.0f;
                if (drivenWheel(i)) w->motorTorque = 0.0f;
            }
    } else {
        // Brake torque stays on a collider until overwritten, so releasing the pedal has to clear
        // it.
        for (int i = 0; i < 4; ++i)
            if (WheelCollider* w = wheel(i)) w->brakeTorque = 0.0f;
    }
    // Comes last because it replaces the foot brake's torque on the rear wheels instead of adding
    // to it.
    if (handbrakeInput > 0)
        for (WheelCollider* w : {RL_WheelCollider.get(), RR_WheelCollider.get()})
            if (w) w->brakeTorque = handbrakeInput * handbrakeTorque;
    CoastAndBrakeLights();
}

void Car_Controller::Traction() {
    for (int i = 0; i < 4; ++i)
        if (WheelCollider* w = wheel(i); w && drivenWheel(i)) w->sidewaysFriction.stiffness = traction + 1.0f;
}

float Car_Controller::AntiRoll(WheelCollider* left, WheelCollider* right) {
    if (!left || !right) return 0.0f;
    auto travel = [](WheelCollider* w) {
        WheelHit hit;
        bool grounded = w->GetGroundHit(hit);
        float y = grounded ? w->transform()->InverseTransformPoint(hit.point).y : 0.0f;
        return VehicleRules::AntiRollTravel(grounded, y, w->center.y, w->radius, w->suspensionDistance);
    };
    float force = VehicleRules::AntiRollForce(travel(left), travel(right), antiRoll);
    Rigidbody* rb = rigid();
    // A wheel off the ground gets no force, though its partner still may.
    if (left->isGrounded())
        rb->AddForceAtPosition(-left->transform()->up() * force, left->transform()->position());
    if (right->isGrounded())
        rb->AddForceAtPosition(right->transform()->up() * force, right->transform()->position());
    return force;
}

void Car_Controller::StabilizerBars() {
    antiRollForce_[0] = AntiRoll(FL_WheelCollider.get(), FR_WheelCollider.get());
    antiRollForce_[1] = AntiRoll(RL_WheelCollider.get(), RR_WheelCollider.get());
    // Cleared first so that lastYawTorque() reports zero at 5 or below.
    lastYawTorque_ = 0.0f;
    if (currentSpeed > 5.0f) {
        // Half steer at full throttle gives 2500; without throttle there is no turning torque.
        lastYawTorque_ = steerInput * motorInput * kTurningTorque;
        rigid()->AddRelativeTorque(Vec3::up() * lastYawTorque_);
    }
}

}  // namespace Brumo
