/*
 * Runs the physics step and start-up shared by the framework's vehicles. Each step turns the
 * driver's controls into input fields, lets the kind's Propel and Steady hooks act around the
 * speed limiter and downforce, and stores the local velocity last. Inputs are taken from the
 * start, but forces wait until StartFramework has finished and a body exists. Work that touches
 * scene objects or sound is only flagged during the step and carried out in FixedStepEnd.
 */
#include "vehicles/Vehicle.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicles/VehicleRules.h"
#include "vehicles/Wheels.h"

namespace {
constexpr float kCoastingForce = 250.0f;  // N against the direction of travel with no pedal
constexpr float kBrakeLightInput = 0.3f;
}  // namespace

// ---------------------------------------------------------------- driver

void Vehicle::SetDriver(Driver* driver) {
    driver_ = driver;
    // Marks the choice as made even for nullptr, so that driver() does not put the object's own
    // driver back.
    driverChosen_ = true;
}

// The flag is set before the search, so the components are searched once even when no enabled
// driver is found. A driver added or enabled later has to come through SetDriver.
Driver* Vehicle::driver() const {
    if (!driverChosen_) {
        driverChosen_ = true;
        for (Driver* d : gameObject()->GetComponents<Driver>())
            if (d->enabled()) {
                driver_ = d;
                break;
            }
    }
    return driver_.get();
}

const VehicleControls& Vehicle::PollDriver() {
    VehicleControls c;
    if (Driver* d = driver(); d && d->isActiveAndEnabled()) d->Drive(*this, c);
    controls_ = c.Sanitized();
    return controls_;
}

bool Vehicle::TakeInputs() {
    const VehicleControls& c = PollDriver();
    motorInput = c.throttle;
    brakeInput = c.brake;
    steerInput = c.steering;
    handbrakeInput = c.handbrake;
    usingNitro = c.nitro;
    // The input fields are already written here; false only tells the caller to apply no forces.
    return started_ && rigid();
}

void Vehicle::FrameworkStep() {
    if (!TakeInputs()) return;
    if (controllable) Propel();
    SpeedLimiter();
    ApplyDownforce();
    Steady();
    velocityDir = CalculateVelocityDirection();
}

bool Vehicle::FixedStepBegin() {
    // Cleared first, so that a step that stops early leaves nothing for FixedStepEnd to do.
    brakeLightsDue_ = nitroDue_ = false;
    Driver* d = driver();
    pollInWork_ = d && d->isActiveAndEnabled() && d->PollsBesideOthers();
    if (pollInWork_) {
        d->BeforePollBesideOthers();
        // Returns true even before the vehicle has started, because the poll in FixedStepWork
        // makes that check.
        return true;
    }
    stepReady_ = TakeInputs();
    return stepReady_;
}

void Vehicle::FixedStepWork() {
    // Polls here only when FixedStepBegin did not, so the driver is asked once a step.
    if (pollInWork_ && !(stepReady_ = TakeInputs())) return;
    if (controllable) Propel();
    SpeedLimiter();
    ApplyDownforce();
    Steady();
    velocityDir = CalculateVelocityDirection();
}

void Vehicle::FixedStepEnd() {
    if (brakeLightsDue_) {
        brakeLightsDue_ = false;
        if (GameObject* lights = brakelightGroup.get()) {
            bool on = brakeInput > kBrakeLightInput;
            // Objects are switched only when the state differs, not on every step.
            if (lights->activeSelf() != on) lights->SetActive(on);
        }
    }
    if (nitroDue_) {
        nitroDue_ = false;
        nitro.ShowBurn(audio.nitroAudioSource.get(), nitroDt_);
    }
}

// ---------------------------------------------------------------- readings

Rigidbody* Vehicle::rigid() const {
    // Asked many times a step; a component lookup walks the object's components.
    if (!rigid_) rigid_ = GetComponent<Rigidbody>();
    return rigid_.get();
}

float Vehicle::SpeedFactor() const {
    return _speedUnit == SpeedUnit::KPH ? Brumo::VehicleRules::kKphFactor : Brumo::VehicleRules::kMphFactor;
}

float Vehicle::SpeedKmh() const {
    Rigidbody* rb = rigid();
    // Metres per second to km/h: 10 m/s reads as 36.
    return rb ? rb->velocity().Magnitude() * 3.6f : 0.0f;
}

float Vehicle::ForwardSpeedKmh() const {
    Rigidbody* rb = rigid();
    return rb ? Vec3::Dot(rb->velocity(), transform()->forward()) * 3.6f : 0.0f;
}

float Vehicle::SpeedMph() const {
    // The framework's vehicles read whole numbers in their own unit.
    return _speedUnit == SpeedUnit::KPH ? Brumo::VehicleRules::KphToMph(currentSpeed) : currentSpeed;
}

float Vehicle::TopSpeedKmh() const {
    return _speedUnit == SpeedUnit::KPH ? topSpeed : topSpeed * Brumo::VehicleRules::kKphPerMph;
}

float Vehicle::CalculateSpeed() const {
    Rigidbody* rb = rigid();
    return rb ? Brumo::VehicleRules::DisplayedSpeed(rb->velocity().Magnitude(), SpeedFactor()) : 0.0f;
}

Vec3 Vehicle::CalculateVelocityDirection() const {
    Rigidbody* rb = rigid();
    return rb ? transform()->InverseTransformDirection(rb->velocity()) : Vec3{};
}

// ---------------------------------------------------------------- the active ramp car

void Vehicle::NoteControl() {
    // Only the change from uncontrolled to controlled is stamped. The added 1 keeps frame 0 apart
    // from the 0 that means never.
    if (controllable && !hadControl_) controlFrame_ = Time::frameCount() + 1;
    hadControl_ = controllable;
}

Vehicle* Vehicle::ActivePlayerVehicle() {
    // Creation order, so that of two cars stamped in the same frame the later one wins.
    Vehicle* best = nullptr;
    for (Vehicle* c : FindObjectsOfType<Vehicle>()) {
        if (c->kind() != Kind::PackageCar || !c->isActiveAndEnabled()) continue;
        // Stamps a control change not yet noted, so that the comparison below sees it. A
        // controllable car beats an uncontrollable one; between equals the higher frame wins, and
        // with both at frame 5 the later in the list does.
        c->NoteControl();
        if (!best) best = c;
        else if (c->controllable != best->controllable) best = c->controllable ? c : best;
        else if (c->controllable ? c->controlFrame_ >= best->controlFrame_ : c->enableFrame_ >= best->enableFrame_)
            best = c;
    }
    return best;
}

// ---------------------------------------------------------------- the framework's start-up

void Vehicle::Start() { StartFramework(); }

void Vehicle::FixedUpdate() {
    if (!FixedStepBegin()) return;
    FixedStepWork();
    FixedStepEnd();
}

void Vehicle::StartFramework() {
    SetupRigidbody();
    SetupWheels();
    SetupGears();
    SetupAudio();
    SetupMisc();
    // Set last, so that no step applies forces to a half-built vehicle.
    started_ = true;
}

Rigidbody* Vehicle::SetupBody(const char* component) {
    Rigidbody* rb = rigid();
    if (!rb) {
        Log::Error("{} on \"{}\" has no Rigidbody; it cannot move", component, name());
        return nullptr;
    }
    rb->SetCenterOfMass(centerOfMass);
    rb->drag = 0.01f;
    rb->angularDrag = 0.0f;
    return rb;
}

WheelCollider* Vehicle::wheelAt(size_t i) const {
    return i < wheelcolliderList.size() ? wheelcolliderList[i].get() : nullptr;
}

void Vehicle::SetupWheelList() {
    wheelsComponent.clear();
    for (const Ref<WheelCollider>& ref : wheelcolliderList) {
        WheelCollider* w = ref.get();
        Brumo::Wheels* ws = w ? w->GetComponent<Brumo::Wheels>() : nullptr;
        if (w && !ws) ws = w->gameObject()->AddComponent<Brumo::Wheels>();
        // A missing collider still adds a null entry, which keeps the indices of wheelsComponent
        // and wheelcolliderList matched.
        wheelsComponent.emplace_back(ws);
        if (ws) {
            ws->wheelCollider = w;
            ws->SetupWheelCollider(wheelMass, suspensionSpring, suspensionDamper);
        }
    }
}

void Vehicle::SetupGears() { gears.Setup(topSpeed); }

void Vehicle::SetupAudio() { audio.Setup(); }

void Vehicle::SetupMisc() {
    // Keeps the normal top speed for Nitro to restore once the burn ends. With a topSpeed of 150
    // and 50 added, the burning limit is 200.
    topspeedCache = topSpeed;
    nitro.nitroTopSpeed = topSpeed + nitro.nitroAddedSpeed;
    speedLimit = topSpeed;
    if (GameObject* lights = brakelightGroup.get()) lights->SetActive(false);
    Brumo::VehicleParts::SetupNitroGroup(nitro.nitroGroup.get());
    currentRotation = transform()->yaw();
}

// ---------------------------------------------------------------- every frame

void Vehicle::ShiftGears() {
    // Builds the gear table on demand, so that shifting also works before the start-up has done
    // so.
    if (gears.gearSpeeds.empty()) SetupGears();
    const WheelCollider* counting = GearWheel();
    // Without a counting wheel, the gearbox is told that the wheel is not turning forwards.
    gears.Shift(currentSpeed, counting && counting->rpm() > 0);
    EngineSound();
}

// The second value is 0.75 with no motor input and 1.75 at an input of 1 or -1, as the sign is
// dropped.
void Vehicle::EngineSound() { audio.Engine(gears.PitchTarget(currentSpeed), std::fabs(motorInput) + 0.75f); }

// ---------------------------------------------------------------- every physics step

void Vehicle::BrakeForce() {
    // The brake force acts against forward travel and never more than stops the vehicle within the step:
    // a brake force on a standing vehicle would push it backwards.
    Rigidbody* rb = rigid();
    float vz = velocityDir.z;
    if (vz > 0.01f) {
        // The force that would use up the forward speed in one step. For 1000 kg and a 0.02 s
        // step, 0.5 m/s gives 25000 N, so a full brake of 15000 N applies; at 0.1 m/s the cap of
        // 5000 N wins. The lower bound on the time avoids a division by zero.
        float stop = rb->mass * vz / std::max(Time::deltaTime(), 1e-4f);
        rb->AddForce(-transform()->forward() * std::min(brakeForce * brakeInput, stop));
    }
}

void Vehicle::CoastAndBrakeLights() {
    Rigidbody* rb = rigid();
    // The force opposes the direction of travel, so it pushes forwards when the vehicle rolls
    // backwards. Below 1 m/s it stays off, as it would otherwise keep pushing a vehicle that is
    // almost at rest.
    if (motorInput == 0 && brakeInput == 0 && rb->velocity().Magnitude() > 1.0f)
        rb->AddForce(transform()->forward() * (velocityDir.z >= 0.01f ? -kCoastingForce : kCoastingForce));
    // Switching them activates objects, which is not for a worker thread: FixedStepEnd does it.
    brakeLightsDue_ = true;
}

void Vehicle::SelectReverse() {
    // While the vehicle still rolls forwards the brake only brakes: at 5 m/s the limit stays
    // topSpeed, and once velocityDir.z is down to 0.01 it becomes maxReverseSpeed.
    if (brakeInput > 0 && velocityDir.z <= 0.01f) {
        reversing = true;
        speedLimit = maxReverseSpeed;
    } else {
        reversing = false;
        speedLimit = topSpeed;
    }
}

void Vehicle::Accelerate() {
    if (currentSpeed < speedLimit && motorInput > 0) rigid()->AddForce(transform()->forward() * boost);
    if (enableSlipstream) Slipstream();
    // Nitro changes topSpeed, not speedLimit; the limit follows when SelectReverse next copies it.
    if (enableNitro) Nitro();
}

void Vehicle::SteerHelper() {
    for (const Ref<WheelCollider>& ref : wheelcolliderList) {
        WheelCollider* w = ref.get();
        if (!w || !w->isGrounded()) return;  // a wheel in the air: no help, the yaw is not remembered
    }
    float yaw = transform()->yaw();
    // A jump of 10 degrees or more, such as a reset of the vehicle, does not turn the velocity but
    // is still remembered below.
    if (std::fabs(currentRotation - yaw) < 10.0f) {
        Rigidbody* rb = rigid();
        // A yaw change of 4 degrees with a steerHelper of 0.8 and a share of 0.5 turns the
        // velocity by 1.6 degrees. Its length stays the same.
        rb->SetVelocity(Quat::AngleAxis((yaw - currentRotation) * steerHelper * SteerHelpShare(), Vec3::up()) *
                        rb->velocity());
    }
    currentRotation = yaw;
}

void Vehicle::SpeedLimiter() {
    if (currentSpeed <= speedLimit) return;
    if (!HasDrive()) return;
    Rigidbody* rb = rigid();
    Vec3 v = rb->velocity();
    float len = v.Magnitude();
    Vec3 dir = len > 0.00001f ? v / len : Vec3{};
    // The limit is in the display unit and goes back to metres per second: 150 at a factor of 3.6
    // gives about 41.7. The direction is kept, vertical part included.
    rb->SetVelocity(dir * (speedLimit / SpeedFactor()));
    // Cuts the torque as well, so that the driven wheels do not push against the limit.
    for (size_t i = 0; i < wheelcolliderList.size(); ++i)
        if (WheelCollider* w = wheelAt(i); w && DrivenWheel(i)) w->motorTorque = 0.0f;
}

void Vehicle::ApplyDownforce() {
    Rigidbody* rb = rigid();
    // Grows linearly with speed along the vehicle's own down axis: 50 at 20 m/s gives 1000 N.
    rb->AddForce(-transform()->up() * downforce * rb->velocity().Magnitude());
}

void Vehicle::Slipstream() {
    Rigidbody* rb = rigid();
    // Acceleration mode makes the pull independent of the vehicle's mass.
    if (slipstream.Pulls(rb, transform()->position(), transform()->forward(), currentSpeed, motorInput))
        rb->AddForce(transform()->forward() * slipstream.slipstreamStrength, ForceMode::Acceleration);
}

void Vehicle::Nitro() {
    // The tank now; its sound and flames in FixedStepEnd.
    nitroDue_ = true;
    // Kept so that ShowBurn works with the same time step as the tank.
    nitroDt_ = Time::deltaTime();
    // One of the two branches rewrites topSpeed on every call, so a lasting change to it must also
    // go into topspeedCache and nitroTopSpeed.
    if (nitro.StepTank(usingNitro, motorInput, nitroDt_)) {
        topSpeed = nitro.nitroTopSpeed;
        rigid()->AddForce(transform()->forward() * nitro.nitroStrength, ForceMode::Acceleration);
    } else {
        topSpeed = topspeedCache;
    }
}

void Vehicle::OnCollisionEnter(const Collision& collision) { audio.Crash(collision, currentSpeed); }
