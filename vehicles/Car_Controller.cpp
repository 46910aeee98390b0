/*
 * Drives a four-wheeled car: each physics step turns the driver's inputs into wheel torques,
 * steering angles and body forces, and each frame updates gears, engine sound, wheel visuals and
 * slip flags. Start prepares the wheels and gears and then opens the gate for the physics work.
 * The two loops share state: the frame loop writes currentSpeed, which the physics code compares
 * with speedLimit, while the physics step stores the inputs that the engine sound reads.
 * velocityDir and the reversing flag are carried from one physics step to the next, so the order
 * of calls inside a step matters.
 */
#include "vehicles/Car_Controller.h"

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

RL_COMPONENT(Car_Controller, "Car_Controller");

namespace {
constexpr float kCoastingForce = 250.0f;    // N against the direction of travel with no pedal
constexpr float kTurningTorque = 5000.0f;   // N·m of yaw at full steer and throttle
constexpr float kBrakeLightInput = 0.3f;
}  // namespace

// A null result isn't final: the lookup is repeated on the next call, so a body added later is
// still found.
Rigidbody* Car_Controller::rigid() const {
    // Asked many times a step; a component lookup walks the object's components.
    if (!rigid_) rigid_ = GetComponent<Rigidbody>();
    return rigid_.get();
}

// Used in both directions: to turn m/s into currentSpeed, and in SpeedLimiter to turn speedLimit
// back into m/s. Both must use the same factor, and the speed limits are therefore in the unit
// chosen by _speedUnit.
float Car_Controller::SpeedFactor() const {
    return _speedUnit == SpeedUnit::KPH ? VehicleRules::kKphFactor : VehicleRules::kMphFactor;
}

float Car_Controller::SpeedKmh() const {
    Rigidbody* rb = rigid();
    return rb ? rb->velocity().Magnitude() * 3.6f : 0.0f;
}

// Signed, unlike SpeedKmh: rolling backwards at 10 m/s gives -36, and a purely sideways slide
// gives 0. It is km/h whatever _speedUnit says.
float Car_Controller::ForwardSpeedKmh() const {
    Rigidbody* rb = rigid();
    return rb ? Vec3::Dot(rb->velocity(), transform()->forward()) * 3.6f : 0.0f;
}

// The order front left, front right, rear left, rear right is relied on by drivenWheel, by the
// wheelsComponent list and by the fixed index in CheckForPenalty.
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
    // With any other propulsion no wheel is driven: Drive sets no motor torque, and SpeedLimiter
    // leaves the car alone.
    return false;
}

// ---------------------------------------------------------------- start-up

void Car_Controller::Start() {
    SetupRigidbody();
    SetupWheels();
    SetupGears();
    SetupAudio();
    SetupMisc();
    // Set last, because FixedUpdate applies no forces until this is true.
    started_ = true;
}

void Car_Controller::SetupRigidbody() {
    Rigidbody* rb = rigid();
    if (!rb) {
        Log::Error("Car_Controller on \"{}\" has no Rigidbody; it cannot move", name());
        return;
    }
    rb->SetCenterOfMass(centerOfMass);
    rb->drag = 0.01f;
    rb->angularDrag = 0.0f;
}

void Car_Controller::SetupWheels() {
    wheeltransformList = {FL_Wheel, FR_Wheel, RL_Wheel, RR_Wheel};
    wheelcolliderList = {FL_WheelCollider, FR_WheelCollider, RL_WheelCollider, RR_WheelCollider};
    wheelsComponent.clear();
    for (int i = 0; i < 4; ++i) {
        WheelCollider* w = wheel(i);
        Wheels* ws = w ? w->GetComponent<Wheels>() : nullptr;
        if (w && !ws) ws = w->gameObject()->AddComponent<Wheels>();
        // A missing wheel still adds a null entry, which keeps list positions equal to wheel
        // indices.
        wheelsComponent.emplace_back(ws);
        if (ws) {
            ws->wheelCollider = w;
            ws->SetupWheelCollider(wheelMass, suspensionSpring, suspensionDamper);
        }
    }
}

// Zero steerHelper makes SteerHelper turn the velocity by 0°, and zero traction leaves the driven
// wheels' sideways stiffness at 1. A front-driven car becomes rear-driven; the flag keeps the log
// message from repeating.
void Car_Controller::ApplyDriftSetup() {
    steerHelper = 0.0f;
    traction = 0.0f;
    if (_propulsion == Propulsion::FWD) {
        _propulsion = Propulsion::RWD;
        if (!driftSetupDone_) Log::Info("Setting propulsion to RWD for the drift race");
    }
    driftSetupDone_ = true;
}

void Car_Controller::SetupGears() {
    gearSpeeds = VehicleRules::GearSpeeds(topSpeed, numberOfGears);
    currentGear = 1;
}

void Car_Controller::SetupAudio() {
    VehicleParts::SetupEmitter(engineAudioSource.get(), engineSound, true);
    VehicleParts::SetupEmitter(nitroAudioSource.get(), nitroSound, false);
}

void Car_Controller::SetupMisc() {
    topspeedCache = topSpeed;
    nitroTopSpeed = topSpeed + nitroAddedSpeed;
    speedLimit = topSpeed;
    if (GameObject* lights = brakelightGroup.get()) lights->SetActive(false);
    VehicleParts::SetupNitroGroup(nitroGroup.get());
    // Gives SteerHelper a real heading to compare with on its first run, instead of a jump from
    // the field's initial value.
    currentRotation = transform()->yaw();
}

// ---------------------------------------------------------------- every frame

void Car_Controller::Update() {
    // Gears and engine pitch work from the previous frame's currentSpeed, since it is recalculated
    // at the end of Update.
    ShiftGears();
    WheelAllignment();
    WheelSpin();
    DriftController();
    onPenaltySurface = CheckForPenalty();
    currentSpeed = CalculateSpeed();
}

float Car_Controller::CalculateSpeed() const {
    Rigidbody* rb = rigid();
    return rb ? VehicleRules::DisplayedSpeed(rb->velocity().Magnitude(), SpeedFactor()) : 0.0f;
}

void Car_Controller::ShiftGears() {
    if (gearSpeeds.empty()) SetupGears();
    WheelCollider* fl = FL_WheelCollider.get();
    // Without a front left wheel the rolling-forwards argument is false.
    currentGear = VehicleRules::ShiftGear(currentGear, currentSpeed, fl && fl->rpm() > 0, gearSpeeds);
    EngineSound();
}

void Car_Controller::EngineSound() {
    VehicleParts::EngineSound(engineAudioSource.get(), VehicleRules::EnginePitchTarget(currentSpeed, currentGear, gearSpeeds),
                              std::fabs(motorInput) + 0.75f);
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
        // The slip values are read only after a ground hit, so a wheel in the air never emits.
        ws->shouldEmit = w->GetGroundHit(hit) &&
                         VehicleRules::Slipping(hit.forwardSlip, hit.sidewaysSlip, forwardSlipLimit, sidewaySlipLimit);
    }
}

void Car_Controller::DriftController() {
    WheelCollider* rl = RL_WheelCollider.get();
    WheelHit hit;
    // The rear left wheel alone decides, and only by its sideways slip; wheelspin doesn't count as
    // drifting.
    drifting = rl && rl->GetGroundHit(hit) && std::fabs(hit.sidewaysSlip) > sidewaySlipLimit;
}

bool Car_Controller::CheckForPenalty() const {
    // Before SetupWheels has filled the list there is no entry 3, the rear right wheel, to ask.
    if (wheelsComponent.size() < 4) return false;
    Wheels* rr = wheelsComponent[3].get();
    return rr && rr->wheelOnPenaltySurface;
}

// ---------------------------------------------------------------- every physics step

void Car_Controller::FixedUpdate() {
    // Inputs are stored before the checks below, so the engine sound follows the throttle even
    // while the car isn't controllable. The limiter, downforce and stabilizers also run in that
    // state.
    const VehicleControls& c = PollDriver();
    motorInput = c.throttle;
    brakeInput = c.brake;
    steerInput = c.steering;
    handbrakeInput = c.handbrake;
    usingNitro = c.nitro;
    if (!started_ || !rigid()) return;
    if (controllable) Drive();
    SpeedLimiter();
    ApplyDownforce();
    StabilizerBars();
    // Taken last, so Drive and Brake in the next step see the velocity as it was at the end of
    // this one.
    velocityDir = CalculateVelocityDirection();
}

Vec3 Car_Controller::CalculateVelocityDirection() const {
    Rigidbody* rb = rigid();
    return rb ? transform()->InverseTransformDirection(rb->velocity()) : Vec3{};
}

void Car_Controller::Drive() {
    Rigidbody* rb = rigid();
    float dt = Time::deltaTime();
    // In reverse the brake pedal acts as the throttle: brakeInput 0.5 gives -0.5 * engineTorque.
    // Above the limit nothing is written here; SpeedLimiter zeroes the torque later in the step.
    if (currentSpeed <= speedLimit)
        for (int i = 0; i < 4; ++i)
            if (WheelCollider* w = wheel(i); w && drivenWheel(i))
                w->motorTorque = engineTorque * (reversing ? -brakeInput : motorInput);
    // Has to follow the motor torque loop, because braking overwrites the driven wheels' motor
    // torque with zero.
    Brake();
    SteerHelper();
    Traction();

    currentSteerAngle = VehicleRules::SteerLock(maxSteerAngle, currentSpeed, topSpeed * 2.0f);
    float steer = std::clamp(steerInput * currentSteerAngle, -maxSteerAngle, maxSteerAngle);
    for (WheelCollider* w : {FL_WheelCollider.get(), FR_WheelCollider.get()})
        if (w) w->steerAngle = steer;

    // Holding the brake once forward speed is down to 0.01 m/s selects reverse. The torque for
    // this step is already set, so the change takes hold in the next one. Releasing the brake
    // returns to forward and to topSpeed.
    if (brakeInput > 0 && velocityDir.z <= 0.01f) {
        reversing = true;
        speedLimit = maxReverseSpeed;
    } else {
        reversing = false;
        speedLimit = topSpeed;
    }

    if (GameObject* sw = steeringWheel.get()) {
        // The wheel in the cockpit is tilted 10° and turns twice the road wheels' angle.
        WheelCollider* fl = FL_WheelCollider.get();
        Quat want = transform()->rotation() * Quat::Euler(10.0f, 0.0f, -2.0f * (fl ? fl->steerAngle : 0.0f));
        // Closes part of the gap each step: with dt = 0.02 it moves a tenth of the way, which
        // smooths sudden steering.
        sw->transform()->SetRotation(Quat::Lerp(sw->transform()->rotation(), want, 5.0f * dt));
    }
    if (currentSpeed < speedLimit && motorInput > 0) rb->AddForce(transform()->forward() * boost);
    if (enableSlipstream) Slipstream();
    if (enableNitro) Nitro();
}

void Car_Controller::Brake() {
    Rigidbody* rb = rigid();
    // While reversing the pedal is the throttle, so it must not brake, and a handbrake input of
    // 0.1 or more takes the place of the foot brake.
    if (!reversing && brakeInput > 0 && handbrakeInput < 0.1f) {
        // The brake force acts against forward travel and never more than stops the car within the
        // step: a brake force on a standing car would push it backwards.
        float vz = velocityDir.z;
        if (vz > 0.01f) {
            // The force that would bring forward speed to zero in one step: 1500 kg at 0.5 m/s
            // with dt = 0.02 gives 37,500 N. The lower bound on the time avoids division by zero.
            float stop = rb->mass * vz / std::max(Time::deltaTime(), 1e-4f);
            rb->AddForce(-transform()->forward() * std::min(brakeForce * brakeInput, stop));
        }
        for (int i = 0; i < 4; ++i)
            if (WheelCollider* w = wheel(i)) {
                w->brakeTorque = drivenWheel(i) ? brakeInput * brakeTorque : 0.0f;
                if (drivenWheel(i)) w->motorTorque = 0.0f;
            }
    } else {
        // Wheel torques persist between steps, so they are cleared here to release the brakes.
        for (int i = 0; i < 4; ++i)
            if (WheelCollider* w = wheel(i)) w->brakeTorque = 0.0f;
    }
    // Comes after both branches above, since each of them rewrites brakeTorque on the rear wheels.
    if (handbrakeInput > 0)
        for (WheelCollider* w : {RL_WheelCollider.get(), RR_WheelCollider.get()})
            if (w) w->brakeTorque = handbrakeInput * handbrakeTourque;

    // Applied only above 1 m/s, so the constant force can't push a nearly standing car back and
    // forth. Its sign follows velocityDir.z, so it also slows a car rolling backwards.
    if (motorInput == 0 && brakeInput == 0 && rb->velocity().Magnitude() > 1.0f)
        rb->AddForce(transform()->forward() * (velocityDir.z >= 0.01f ? -kCoastingForce : kCoastingForce));

    if (GameObject* lights = brakelightGroup.get()) {
        bool on = brakeInput > kBrakeLightInput;
        if (lights->activeSelf() != on) lights->SetActive(on);
    }
}

void Car_Controller::SpeedLimiter() {
    Rigidbody* rb = rigid();
    if (currentSpeed <= speedLimit) return;
    if (_propulsion != Propulsion::RWD && _propulsion != Propulsion::FWD) return;
    Vec3 v = rb->velocity();
    float len = v.Magnitude();
    Vec3 dir = len > 0.00001f ? v / len : Vec3{};
    // Keeps the direction and shortens the whole velocity, vertical part included, to the limit
    // converted into m/s.
    rb->SetVelocity(dir * (speedLimit / SpeedFactor()));
    for (int i = 0; i < 4; ++i)
        if (WheelCollider* w = wheel(i); w && drivenWheel(i)) w->motorTorque = 0.0f;
}

void Car_Controller::ApplyDownforce() {
    Rigidbody* rb = rigid();
    rb->AddForce(-transform()->up() * downforce * rb->velocity().Magnitude());
}

void Car_Controller::SteerHelper() {
    for (int i = 0; i < 4; ++i) {
        WheelCollider* w = wheel(i);
        if (!w || !w->isGrounded()) return;  // a wheel in the air: no help, the yaw is not remembered
    }
    float yaw = transform()->yaw();
    // Turns the velocity part of the way with the body: a yaw change of 2° with steerHelper 0.5
    // turns it by 0.5°. The 10° bound skips large jumps, such as the step from 359° to 1° or the
    // change in heading over a long flight.
    if (std::fabs(currentRotation - yaw) < 10.0f) {
        Rigidbody* rb = rigid();
        rb->SetVelocity(Quat::AngleAxis((yaw - currentRotation) * steerHelper * 0.5f, Vec3::up()) * rb->velocity());
    }
    currentRotation = yaw;
}

void Car_Controller::Traction() {
    // Written each controllable step, so a change to traction takes effect at once; a traction of
    // 0 means a stiffness of 1.
    for (int i = 0; i < 4; ++i)
        if (WheelCollider* w = wheel(i); w && drivenWheel(i)) w->sidewaysFriction.stiffness = traction + 1.0f;
}

float Car_Controller::AntiRoll(WheelCollider* left, WheelCollider* right) {
    if (!left || !right) return 0.0f;
    auto travel = [](WheelCollider* w) {
        WheelHit hit;
        bool grounded = w->GetGroundHit(hit);
        // The contact height is measured in the wheel's own space, so the slope of the road or the
        // lean of the car doesn't distort the travel.
        float y = grounded ? w->transform()->InverseTransformPoint(hit.point).y : 0.0f;
        return VehicleRules::AntiRollTravel(grounded, y, w->center.y, w->radius, w->suspensionDistance);
    };
    float force = VehicleRules::AntiRollForce(travel(left), travel(right), antiRollAmount);
    Rigidbody* rb = rigid();
    // A positive force pushes the left side down and the right side up, a negative one the
    // reverse. A wheel in the air gets no push, though the returned force is the same.
    if (left->isGrounded())
        rb->AddForceAtPosition(-left->transform()->up() * force, left->transform()->position());
    if (right->isGrounded())
        rb->AddForceAtPosition(right->transform()->up() * force, right->transform()->position());
    return force;
}

void Car_Controller::StabilizerBars() {
    antiRollForce_[0] = AntiRoll(FL_WheelCollider.get(), FR_WheelCollider.get());
    antiRollForce_[1] = AntiRoll(RL_WheelCollider.get(), RR_WheelCollider.get());
    // Reset first, so at 5 or below in the displayed unit the remembered torque is zero. Above
    // that, half steer at full throttle gives 2500 N·m; without throttle there is none.
    lastYawTorque_ = 0.0f;
    if (currentSpeed > 5.0f) {
        lastYawTorque_ = steerInput * motorInput * kTurningTorque;
        rigid()->AddRelativeTorque(Vec3::up() * lastYawTorque_);
    }
}

void Car_Controller::Slipstream() { VehicleParts::Slipstream(*this); }

void Car_Controller::Nitro() { nitroBurning_ = VehicleParts::Nitro(*this); }

void Car_Controller::OnCollisionEnter(const Collision& collision) {
    // currentSpeed is the value from the latest Update, not one measured at the moment of contact.
    VehicleParts::CrashSound(collision, crashSounds, currentSpeed);
}

}  // namespace Brumo
