#include "vehicles/PlayerCar.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicles/VehicleRules.h"

RL_COMPONENT(PlayerCar, "PlayerCar");

namespace {

constexpr float kMsToKmh = 3.6f;
// Below this speed (km/h) with no pedal pressed the brakes hold the car (it stays put on a slope).
constexpr float kHoldSpeed = 3.0f;
constexpr float kHoldShare = 0.6f;  // of brakeTorque

}  // namespace

PlayerCar::PlayerCar() {
    engineTorque = 2400.0f;    // N·m at the driven wheels in total, full gas, low speed
    brakeTorque = 2500.0f;     // N·m per wheel, full brake
    handbrakeTorque = 5000.0f; // N·m per rear wheel
    maxSteerAngle = 32.0f;     // degrees at a standstill
    topSpeed = 180.0f;         // km/h; the engine fades out towards it
    maxReverseSpeed = 40.0f;   // km/h
    downforce = 0.5f;          // N per (m/s)² of speed, pushing the car onto the road
    antiRoll = 6000.0f;        // N per unit of travel difference across an axle
    steerHelper = 0.3f;        // 0..1 share of a yaw change turned into velocity direction
}

float PlayerCar::SpeedMph() const { return Brumo::VehicleRules::KphToMph(speedKmh_); }

// ---------------------------------------------------------------- lifecycle

void PlayerCar::Awake() {
    if (!GetComponent<Rigidbody>()) Log::Error("PlayerCar on \"{}\" has no Rigidbody; it cannot move", name());
    for (WheelCollider* w : wheels())
        if (!w) Log::Error("PlayerCar on \"{}\" is missing a wheel", name());
}

void PlayerCar::OnEnable() {
    enableFrame_ = Time::frameCount() + 1;
    // Forgetting the old state makes a car that is enabled with canControl already set count as
    // newly given control.
    hadControl_ = false;
}

void PlayerCar::OnDisable() { hadControl_ = false; }

std::vector<WheelCollider*> PlayerCar::wheels() const {
    std::vector<WheelCollider*> out;
    for (const Ref<WheelCollider>* r : {&frontLeftWheel, &frontRightWheel, &rearLeftWheel, &rearRightWheel})
        if (WheelCollider* w = r->get()) out.push_back(w);
    return out;
}

namespace {
// The wheels that are set, FL, FR, RL, RR, without allocating (this runs every physics step).
struct WheelSet {
    // Only the first n entries are set. A missing wheel closes the gap, so an index does not
    // identify a corner.
    WheelCollider* all[4];
    int n = 0;
    explicit WheelSet(const PlayerCar& c) {
        for (WheelCollider* w : {c.frontLeftWheel.get(), c.frontRightWheel.get(), c.rearLeftWheel.get(),
                                 c.rearRightWheel.get()})
            if (w) all[n++] = w;
    }
    WheelCollider** begin() { return all; }
    WheelCollider** end() { return all + n; }
};
}  // namespace

// ---------------------------------------------------------------- control

void PlayerCar::Update() { NoteControl(); }

// ---------------------------------------------------------------- driving, once per physics step

void PlayerCar::FixedUpdate() {
    const VehicleControls& controls = PollDriver();
    Rigidbody* rb = rigid();
    // ApplyAirControl and Recover use the body unchecked and rely on this return.
    if (!rb) return;
    NoteControl();
    float dt = Time::deltaTime();
    Transform* t = transform();
    Vec3 v = rb->velocity();
    // Total speed includes sliding and falling, while the forward reading below is only the part
    // along the nose. 10 m/s gives 36 km/h.
    speedKmh_ = v.Magnitude() * kMsToKmh;
    forwardKmh_ = Vec3::Dot(v, t->forward()) * kMsToKmh;

    groundedWheels_ = 0;
    WheelSet set(*this);
    for (WheelCollider* w : set)
        if (w->isGrounded()) ++groundedWheels_;
    wheelCount_ = set.n;
    airTime_ = groundedWheels_ == 0 ? airTime_ + dt : 0.0f;

    ApplyDrive(controls, dt);
    ApplyAntiRoll(frontLeftWheel.get(), frontRightWheel.get());
    ApplyAntiRoll(rearLeftWheel.get(), rearRightWheel.get());
    // Downforce grows with the square of speed: 0.5 at 50 m/s gives 1250 N.
    if (groundedWheels_ > 0) rb->AddForce(-t->up() * downforce * v.SqrMagnitude());
    else ApplyAirControl(dt);
    // Runs after ApplyDrive, whose steering help also sets the velocity and would otherwise
    // overwrite the zero of a reset.
    Recover(dt);
}

void PlayerCar::ApplyDrive(const VehicleControls& c, float dt) {
    Rigidbody* rb = rigid();
    // The controls arrive clamped (Vehicle::PollDriver).
    float gas = c.throttle;
    float brake = c.brake;
    float steer = c.steering;
    float handbrake = c.handbrake;
    if (!controllable) gas = brake = steer = 0.0f;

    // Braking while (nearly) stopped or rolling backwards turns into reverse; gas while rolling backwards
    // brakes first.
    reversing = brake > 0 && forwardKmh_ < 1.0f && gas == 0;
    float drivePedal = reversing ? -brake : gas;
    float footBrake = reversing ? 0.0f : brake;
    if (gas > 0 && forwardKmh_ < -1.0f) footBrake = std::max(footBrake, gas);

    // The engine fades out towards top speed (and towards the reverse limit).
    float limit = reversing ? maxReverseSpeed : topSpeed;
    float along = reversing ? -forwardKmh_ : forwardKmh_;
    float fade = limit > 0 ? std::clamp(1.0f - std::pow(std::max(0.0f, along) / limit, 3.0f), 0.0f, 1.0f) : 0.0f;
    float torque = engineTorque * drivePedal * fade;

    WheelCollider* driven[4];
    int drivenCount = 0;
    if (drive != Drive::FWD)
        for (WheelCollider* w : {rearLeftWheel.get(), rearRightWheel.get()})
            if (w) driven[drivenCount++] = w;
    if (drive != Drive::RWD)
        for (WheelCollider* w : {frontLeftWheel.get(), frontRightWheel.get()})
            if (w) driven[drivenCount++] = w;
    WheelSet set(*this);
    for (WheelCollider* w : set) w->motorTorque = 0.0f;
    for (int i = 0; i < drivenCount; ++i) driven[i]->motorTorque = torque / static_cast<float>(drivenCount);

    // With no pedal pressed and hardly any speed, the brakes hold the car.
    bool hold = (gas == 0 && brake == 0 && std::fabs(forwardKmh_) < kHoldSpeed) || !controllable;
    float wheelBrake = std::max(footBrake * brakeTorque, hold ? brakeTorque * kHoldShare : 0.0f);
    for (WheelCollider* w : set) w->brakeTorque = wheelBrake;
    for (WheelCollider* w : {rearLeftWheel.get(), rearRightWheel.get()})
        if (w) w->brakeTorque = std::max(w->brakeTorque, handbrake * handbrakeTorque);

    // Steering: the lock narrows with speed, the wheels turn at a finite rate.
    float blend = topSpeed > 0 ? std::clamp(speedKmh_ / topSpeed, 0.0f, 1.0f) : 0.0f;
    float lock = maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * blend;
    steerNow_ = Mathf::MoveTowards(steerNow_, steer, steerSpeed * dt);
    for (WheelCollider* w : {frontLeftWheel.get(), frontRightWheel.get()})
        if (w) w->steerAngle = steerNow_ * lock;

    // Steering help: part of each yaw change is turned into a change of the direction of travel.
    float yaw = transform()->yaw();
    if (groundedWheels_ == wheelCount_ && yawKnown_ && rb && steerHelper > 0) {
        float change = Mathf::DeltaAngle(lastYaw_, yaw);
        if (std::fabs(change) < 10.0f) {
            Vec3 vel = rb->velocity();
            rb->SetVelocity(Quat::AngleAxis(change * steerHelper, Vec3::up()) * vel);
        }
    }
    lastYaw_ = yaw;
    yawKnown_ = true;
}

void PlayerCar::ApplyAntiRoll(WheelCollider* left, WheelCollider* right) {
    Rigidbody* rb = rigid();
    if (!left || !right || !rb || antiRoll <= 0) return;
    // A wheel off the ground counts as fully extended.
    float travelL = left->isGrounded() ? left->suspensionTravel() : 1.0f;
    float travelR = right->isGrounded() ? right->suspensionTravel() : 1.0f;
    // With travel 0.3 left and 0.8 right the force is -3000: the left side is pushed up and the
    // right side down, against the roll.
    float force = (travelL - travelR) * antiRoll;
    if (left->isGrounded())
        rb->AddForceAtPosition(-left->transform()->up() * force, left->transform()->position());
    if (right->isGrounded())
        rb->AddForceAtPosition(right->transform()->up() * force, right->transform()->position());
}

void PlayerCar::ApplyAirControl(float dt) {
    Rigidbody* rb = rigid();
    Transform* t = transform();
    // Damp the tumble and turn the car gently upright, so that big jumps end on the wheels.
    Vec3 w = rb->angularVelocity();
    Vec3 up = t->up();
    Vec3 axis = Vec3::Cross(up, Vec3::up());
    // The cross product's length alone cannot tell 60 from 120 degrees; atan2 with the dot product
    // can.
    float tilt = std::atan2(axis.Magnitude(), Vec3::Dot(up, Vec3::up()));  // 0..pi
    // Exactly upright or upside down there is no axis to normalize, so no righting torque is
    // applied.
    Vec3 righting = axis.Magnitude() > 1e-4f ? axis.Normalized() * (tilt * airUpright) : Vec3{};
    Vec3 yawPart = Vec3::up() * Vec3::Dot(w, Vec3::up());
    // Spin about the world's vertical is left undamped. Acceleration mode makes the tuning
    // independent of the car's mass.
    rb->AddTorque(righting - (w - yawPart) * airAngularDamping, ForceMode::Acceleration);
    (void)dt;
}

void PlayerCar::Recover(float dt) {
    Rigidbody* rb = rigid();
    Transform* t = transform();
    // A dot product below 0.3 means a tilt of more than about 73 degrees.
    bool upset = Vec3::Dot(t->up(), Vec3::up()) < 0.3f && speedKmh_ < 5.0f && groundedWheels_ < 2;
    // One step that fails the test restarts the count.
    stuckTime_ = upset ? stuckTime_ + dt : 0.0f;
    if (!autoRecover || stuckTime_ < 2.0f) return;
    stuckTime_ = 0.0f;
    Vec3 forward = Vec3::ProjectOnPlane(t->forward(), Vec3::up());
    // With the nose almost straight up or down its level part is too short to give a heading, so
    // the underside's direction is used.
    if (forward.SqrMagnitude() < 1e-4f) forward = Vec3::ProjectOnPlane(-t->up(), Vec3::up());
    rb->SetPosition(t->position() + Vec3::up() * 1.5f);
    rb->SetRotation(Quat::LookRotation(forward.Normalized(), Vec3::up()));
    rb->SetVelocity({});
    rb->SetAngularVelocity({});
}

// ---------------------------------------------------------------- visuals

void PlayerCar::LateUpdate() { PlaceWheelModels(); }

void PlayerCar::PlaceWheelModels() {
    const std::pair<const Ref<WheelCollider>*, const Ref<GameObject>*> pairs[] = {
        {&frontLeftWheel, &frontLeftWheelModel},
        {&frontRightWheel, &frontRightWheelModel},
        {&rearLeftWheel, &rearLeftWheelModel},
        {&rearRightWheel, &rearRightWheelModel}};
    for (auto [wheel, model] : pairs) {
        WheelCollider* w = wheel->get();
        GameObject* m = model->get();
        // A wheel without a model, or a model without a wheel, is skipped.
        if (!w || !m) continue;
        Vec3 p;
        Quat r;
        w->GetWorldPose(p, r);
        m->transform()->SetPositionAndRotation(p, r);
    }
}
