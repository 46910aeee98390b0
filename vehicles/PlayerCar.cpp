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

RL_COMPONENT(PlayerCar, "PlayerCar");

namespace {

std::vector<PlayerCar*>& Live() {
    static std::vector<PlayerCar*> cars;
    return cars;
}

uint64_t& Counter() {
    static uint64_t n = 0;
    return n;
}

constexpr float kMsToKmh = 3.6f;
// Below this speed (km/h) with no pedal pressed the brakes hold the car (it stays put on a slope).
constexpr float kHoldSpeed = 3.0f;
constexpr float kHoldShare = 0.6f;  // of brakeTorque

}  // namespace

// ---------------------------------------------------------------- registry and shared controls

const std::vector<PlayerCar*>& PlayerCar::LiveCars() { return Live(); }

void PlayerCar::NoteControl() {
    if (canControl && !hadControl_) controlOrder_ = ++Counter();
    hadControl_ = canControl;
}

PlayerCar* PlayerCar::ActivePlayerVehicle() {
    PlayerCar* best = nullptr;
    for (PlayerCar* c : Live()) {
        c->NoteControl();
        if (c->canControl && (!best || !best->canControl || c->controlOrder_ > best->controlOrder_)) best = c;
        else if (!c->canControl && (!best || (!best->canControl && c->enableOrder_ > best->enableOrder_))) best = c;
    }
    return best;
}

void PlayerCar::SetControlIndex(int index) { controlIndex_ = index >= 0 && index <= 2 ? index : 0; }

void PlayerCar::ChangeControl() { controlIndex_ = (controlIndex_ + 1) % 3; }

PlayerCar::TouchState& PlayerCar::touch() {
    static TouchState t;
    return t;
}

// ---------------------------------------------------------------- lifecycle

void PlayerCar::Awake() {
    if (!GetComponent<Rigidbody>()) Log::Error("PlayerCar on \"{}\" has no Rigidbody; it cannot move", name());
    for (WheelCollider* w : wheels())
        if (!w) Log::Error("PlayerCar on \"{}\" is missing a wheel", name());
}

void PlayerCar::OnEnable() {
    enableOrder_ = ++Counter();
    hadControl_ = false;
    Live().push_back(this);
}

void PlayerCar::OnDisable() { std::erase(Live(), this); }

Rigidbody* PlayerCar::rigid() const { return GetComponent<Rigidbody>(); }

std::vector<WheelCollider*> PlayerCar::wheels() const {
    std::vector<WheelCollider*> out;
    for (const Ref<WheelCollider>* r : {&frontLeftWheel, &frontRightWheel, &rearLeftWheel, &rearRightWheel})
        if (WheelCollider* w = r->get()) out.push_back(w);
    return out;
}

namespace {
// The wheels that are set, FL, FR, RL, RR, without allocating (this runs every physics step).
struct WheelSet {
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

// ---------------------------------------------------------------- input

void PlayerCar::Update() {
    NoteControl();
    if (!externalInput) ReadOwnInput();
}

void PlayerCar::ReadOwnInput() {
    const TouchState& t = touch();
    float vertical = Input::GetAxis("Vertical");
    float steer = Input::GetAxis("Horizontal");
    switch (controlIndex_) {
        case Tilt: steer += t.tilt; break;
        case SteeringWheel: steer += t.wheel; break;
        default: steer += (t.right ? 1.0f : 0.0f) - (t.left ? 1.0f : 0.0f); break;
    }
    gasInput = std::clamp(std::max(vertical, 0.0f) + (t.gas ? 1.0f : 0.0f), 0.0f, 1.0f);
    brakeInput = std::clamp(std::max(-vertical, 0.0f) + (t.brake ? 1.0f : 0.0f), 0.0f, 1.0f);
    steerInput = std::clamp(steer, -1.0f, 1.0f);
    handbrakeInput = Input::GetKey(KeyCode::Space) || t.handbrake ? 1.0f : 0.0f;
}

// ---------------------------------------------------------------- driving, once per physics step

void PlayerCar::FixedUpdate() {
    Rigidbody* rb = rigid();
    if (!rb) return;
    NoteControl();
    float dt = Time::deltaTime();
    Transform* t = transform();
    Vec3 v = rb->velocity();
    speedKmh_ = v.Magnitude() * kMsToKmh;
    forwardKmh_ = Vec3::Dot(v, t->forward()) * kMsToKmh;

    groundedWheels_ = 0;
    WheelSet set(*this);
    for (WheelCollider* w : set)
        if (w->isGrounded()) ++groundedWheels_;
    wheelCount_ = set.n;
    airTime_ = groundedWheels_ == 0 ? airTime_ + dt : 0.0f;

    ApplyDrive(dt);
    ApplyAntiRoll(frontLeftWheel.get(), frontRightWheel.get());
    ApplyAntiRoll(rearLeftWheel.get(), rearRightWheel.get());
    if (groundedWheels_ > 0) rb->AddForce(-t->up() * downforce * v.SqrMagnitude());
    else ApplyAirControl(dt);
    Recover(dt);
}

void PlayerCar::ApplyDrive(float dt) {
    Rigidbody* rb = rigid();
    // Inputs come from anywhere (a replay file, a script): out of range is clamped, not finite is 0.
    auto input = [](float v, float lo) { return std::isfinite(v) ? std::clamp(v, lo, 1.0f) : 0.0f; };
    float gas = input(gasInput, 0.0f);
    float brake = input(brakeInput, 0.0f);
    float steer = input(steerInput, -1.0f);
    float handbrake = input(handbrakeInput, 0.0f);
    if (!canControl) gas = brake = steer = 0.0f;

    // Braking while (nearly) stopped or rolling backwards turns into reverse; gas while rolling backwards
    // brakes first.
    reversing_ = brake > 0 && forwardKmh_ < 1.0f && gas == 0;
    float drivePedal = reversing_ ? -brake : gas;
    float footBrake = reversing_ ? 0.0f : brake;
    if (gas > 0 && forwardKmh_ < -1.0f) footBrake = std::max(footBrake, gas);

    // The engine fades out towards top speed (and towards the reverse limit).
    float limit = reversing_ ? maxReverseSpeed : topSpeed;
    float along = reversing_ ? -forwardKmh_ : forwardKmh_;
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
    bool hold = (gas == 0 && brake == 0 && std::fabs(forwardKmh_) < kHoldSpeed) || !canControl;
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
    float yaw = transform()->eulerAngles().y;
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
    float travelL = left->isGrounded() ? left->suspensionTravel() : 1.0f;
    float travelR = right->isGrounded() ? right->suspensionTravel() : 1.0f;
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
    float tilt = std::atan2(axis.Magnitude(), Vec3::Dot(up, Vec3::up()));  // 0..pi
    Vec3 righting = axis.Magnitude() > 1e-4f ? axis.Normalized() * (tilt * airUpright) : Vec3{};
    Vec3 yawPart = Vec3::up() * Vec3::Dot(w, Vec3::up());
    rb->AddTorque(righting - (w - yawPart) * airAngularDamping, ForceMode::Acceleration);
    (void)dt;
}

void PlayerCar::Recover(float dt) {
    Rigidbody* rb = rigid();
    Transform* t = transform();
    bool upset = Vec3::Dot(t->up(), Vec3::up()) < 0.3f && speedKmh_ < 5.0f && groundedWheels_ < 2;
    stuckTime_ = upset ? stuckTime_ + dt : 0.0f;
    if (!autoRecover || stuckTime_ < 2.0f) return;
    stuckTime_ = 0.0f;
    Vec3 forward = Vec3::ProjectOnPlane(t->forward(), Vec3::up());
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
        if (!w || !m) continue;
        Vec3 p;
        Quat r;
        w->GetWorldPose(p, r);
        m->transform()->SetPositionAndRotation(p, r);
    }
}
