#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Workers.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

RL_COMPONENT(WheelCollider, "WheelCollider");

namespace {

// Below this contact speed the slip ratios stop dividing by the speed (m/s), so a crawling tyre does not
// read huge slips.
constexpr float kSlipSpeedFloor = 1.0f;
// Below this contact speed a tyre grips like a parked one: it cancels the sideways motion outright (and the
// rolling motion too while its brake holds the wheel), up to its friction limit. Blended in linearly.
constexpr float kStickSpeed = 1.0f;
// Implicit sub-steps of the wheel spin per physics step.
constexpr int kSpinSubSteps = 4;
constexpr int kStickIterations = 8;
constexpr float kMaxSpin = 500.0f;  // rad/s
// Beyond the travel the bump stop is this many times stiffer than the spring.
constexpr float kBumpStiffness = 5.0f;
// Wheel bodies per worker thread at least: a thread's share must outweigh handing it over.
constexpr size_t kWheelBodiesPerThread = 2;

float Sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }
float FiniteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }
uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }
bool SameBits(const Vec3& a, const Vec3& b) {
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
}

// The wheel's world rotation, up axis and mount point, read from its transform and kept in its record.
void ReadMount(WheelRec& wr, const WheelCollider& w, const Transform& t) {
    wr.mountRot = t.rotation();
    wr.mountUp = wr.mountRot * Vec3::up();
    wr.mountPoint = t.TransformPoint(w.center);
    wr.mountCenter = w.center;
    wr.mountChange = t.changeCount();
    wr.mountKept = true;
}

// The kept mount, read again when something may have moved the wheel since it was taken.
const WheelRec& Mount(WheelRec& wr, const WheelCollider& w, const Transform& t) {
    if (!wr.mountKept || t.changeCount() != wr.mountChange || !SameBits(w.center, wr.mountCenter))
        ReadMount(wr, w, t);
    return wr;
}

// Quat::AngleAxis(deg, Vec3::up()), made again only when the angle changes.
const Quat& SteerTurn(WheelRec& wr, float deg) {
    if (Bits(deg) != wr.steerBits) {
        wr.steerBits = Bits(deg);
        wr.steerTurn = Quat::AngleAxis(deg, Vec3::up());
    }
    return wr.steerTurn;
}

// Quat::AngleAxis(deg, Vec3::right()), made again only when the angle changes.
const Quat& SpinTurn(WheelRec& wr, float deg) {
    if (Bits(deg) != wr.spinBits) {
        wr.spinBits = Bits(deg);
        wr.spinTurn = Quat::AngleAxis(deg, Vec3::right());
    }
    return wr.spinTurn;
}

// A friction curve with its corner slips clamped once, for the several evaluations of one step.
struct Curve {
    const WheelFrictionCurve& c;
    float es, as;
    explicit Curve(const WheelFrictionCurve& curve)
        : c(curve), es(std::max(1e-4f, curve.extremumSlip)), as(std::max(es + 1e-4f, curve.asymptoteSlip)) {}
    // WheelFrictionCurve::Evaluate at |slip|, and the curve's slope there (value per unit of slip).
    float At(float slip, float& slope) const {
        float s = std::fabs(slip);
        if (s <= es) {
            float t = s / es;
            slope = c.extremumValue * (1.5f - 1.5f * t * t) / es;
            return c.extremumValue * (1.5f * t - 0.5f * t * t * t);
        }
        if (s < as) {
            float t = (s - es) / (as - es);
            slope = (c.asymptoteValue - c.extremumValue) * 6.0f * t * (1.0f - t) / (as - es);
            float u = t * t * (3.0f - 2.0f * t);
            return c.extremumValue + (c.asymptoteValue - c.extremumValue) * u;
        }
        slope = 0.0f;
        return c.asymptoteValue;
    }
};

struct WheelRay : RayCaster {
    const BodyRec* self;
    uint32_t mask;
    const ColliderRec* hit = nullptr;
    float fraction = 1.0f;
    btVector3 normal;
    WheelRay(const PhysicsWorld::Impl& world, const BodyRec* s, uint32_t m, const btVector3& a, const btVector3& b)
        : RayCaster(world, a, b), self(s), mask(m) {}
    bool ObjectOk(const btCollisionObject* o) const override {
        if (o->getUserIndex() == kBodyObject) return o->getUserPointer() != self;
        if (o->getUserIndex() == kColliderObject) return !static_cast<const ColliderRec*>(o->getUserPointer())->trigger;
        return false;
    }
    bool ColliderOk(const ColliderRec& c) const override {
        return !c.trigger && ((mask >> c.collider->gameObject()->layer()) & 1u);
    }
    float Hit(const ColliderRec& c, float f, const btVector3& n) override {
        if (!hit || f < fraction) {
            hit = &c;
            fraction = f;
            normal = n;
        }
        return fraction;
    }
};

// A wheel's cast, answered from the static geometry and the bodies around it instead of Bullet's whole
// broadphase: each object is handled as Bullet's own ray test handles it (the caster's filter and exact
// face test, Bullet's test for the shapes that need it).
void CastWheelRay(PhysicsWorld::Impl& w, WheelRay& ray) {
    auto visit = [&](const btCollisionObject* o) { return ray.Offer(o); };
    const RayGrid::Segment seg(ray.from, ray.to);
    const RayGrid& statics = w.StaticRays();
    const RayGrid& bodies = w.BodyRays();
    statics.Query(seg, statics.SquaresOf(ray.from, ray.to), visit);
    bodies.Query(seg, bodies.SquaresOf(ray.from, ray.to), visit);
}

struct WheelWork {
    WheelCollider* w = nullptr;
    WheelRec* rec = nullptr;
    bool grounded = false;
    btVector3 up, forward, mount, point, normal, f, s;
    btVector3 vrel;        // contact velocity relative to the ground, before this step's forces
    float distance = 0;    // cast length to the ground
    float load = 0;        // suspension force (N)
    btRigidBody* ground = nullptr;  // dynamic body under the wheel
    btVector3 groundVel{0, 0, 0};
    float vf = 0, vs = 0;
    float stick = 0;       // 0..1 share of parked grip
    bool locked = false;   // the brake holds the wheel still
    float limitF = 0, limitS = 0;  // friction limits (N)
    float accF = 0, accS = 0;      // parked-grip impulses (N·s)
    btVector3 applied{0, 0, 0};    // total force on the car at the contact, for the ground's reaction
};

}  // namespace

float WheelFrictionCurve::Evaluate(float slip) const {
    float s = std::fabs(slip);
    float es = std::max(1e-4f, extremumSlip);
    float as = std::max(es + 1e-4f, asymptoteSlip);
    if (s <= es) {
        float t = s / es;
        return extremumValue * (1.5f * t - 0.5f * t * t * t);
    }
    if (s < as) {
        float t = (s - es) / (as - es);
        float u = t * t * (3.0f - 2.0f * t);
        return extremumValue + (asymptoteValue - extremumValue) * u;
    }
    return asymptoteValue;
}

// ---------------------------------------------------------------- the component

void WheelCollider::OnEnable() {
    WorldImpl().AddWheel(this);
    posePosition_ = transform()->TransformPoint(center) - transform()->up() * suspensionDistance;
    poseRotation_ = transform()->rotation();
    poseDue_ = false;
}

void WheelCollider::OnDisable() {
    if (auto* w = FindWorldImpl()) w->RemoveWheel(this);
    grounded_ = false;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
    if (poseDue_) {
        const PoseParts& k = poseParts_;
        posePosition_ = k.mountPoint - k.mountUp * k.drop;
        // The record's turn caches when the wheel still has one; the turns are the same bits either way.
        if (rec_) poseRotation_ = k.mountRot * SteerTurn(*rec_, k.steer) * SpinTurn(*rec_, k.spin);
        else poseRotation_ = k.mountRot * Quat::AngleAxis(k.steer, Vec3::up()) * Quat::AngleAxis(k.spin, Vec3::right());
        poseDue_ = false;
    }
    position = posePosition_;
    rotation = poseRotation_;
}

Rigidbody* WheelCollider::attachedRigidbody() const {
    if (!rec_) return nullptr;
    rec_->world->Flush();
    return rec_ && rec_->body ? rec_->body->rb : nullptr;
}

// ---------------------------------------------------------------- the model, once per physics step

void PhysicsWorld::Impl::CastWheels() {
    wheelBodies.clear();
    for (auto& bp : bodies)
        if (bp->inWorld && !bp->wheels.empty()) wheelBodies.push_back(bp.get());
    // Built here, on this thread: the casts below only read them.
    StaticRays();
    BodyRays();
    auto cast = [this](size_t i) {
        BodyRec& b = *wheelBodies[i];
        for (WheelRec* wr : b.wheels) {
            WheelCollider& w = *wr->wheel;
            const WheelRec& m = Mount(*wr, w, *w.transform());
            const btVector3 up = ToBt(m.mountUp), mount = ToBt(m.mountPoint);
            const float len = std::max(0.0f, w.suspensionDistance) + std::max(0.01f, w.radius);
            WheelRay ray(*this, &b, w.layerMask.value, mount, mount - up * len);
            CastWheelRay(*this, ray);
            wr->castHit = ray.hit;
            wr->castFraction = ray.fraction;
            wr->castNormal = ray.normal;
        }
    };
    Workers::For(wheelBodies.size(), cast, kWheelBodiesPerThread);
}

bool PhysicsWorld::Impl::WheelOnDynamicBody() const {
    for (const BodyRec* b : wheelBodies)
        for (const WheelRec* wr : b->wheels)
            if (const ColliderRec* hit = wr->castHit; hit && hit->body && !hit->body->kinematic && hit->body->inWorld)
                return true;
    return false;
}

void PhysicsWorld::Impl::PushWheels(float dt) {
    if (Workers::count() > 1 && !WheelOnDynamicBody()) {
        Workers::For(wheelBodies.size(), [this, dt](size_t i) { StepWheels(*wheelBodies[i], dt); }, kWheelBodiesPerThread);
        return;
    }
    for (BodyRec* b : wheelBodies) StepWheels(*b, dt);
}

void PhysicsWorld::Impl::StepWheels(BodyRec& b, float dt) {
    btRigidBody& body = *b.body;
    const bool dynamic = !b.kinematic;
    const btVector3 com = body.getCenterOfMassPosition();
    const float g = std::max(1e-3f, gravity.length());

    thread_local std::vector<WheelWork> work;
    work.clear();
    int groundedCount = 0;

    // Suspension: cast, spring and damper.
    for (WheelRec* wr : b.wheels) {
        WheelCollider& w = *wr->wheel;
        WheelWork k;
        k.w = &w;
        k.rec = wr;
        const WheelRec& m = Mount(*wr, w, *w.transform());
        k.up = ToBt(m.mountUp);
        k.forward = ToBt(m.mountRot * Vec3::forward());
        k.mount = ToBt(m.mountPoint);
        float r = std::max(0.01f, w.radius);
        float travel = std::max(0.0f, w.suspensionDistance);
        float len = travel + r;
        btVector3 to = k.mount - k.up * len;
        wr->lastHitDistance = -1;
        struct {
            const ColliderRec* hit;
            float fraction;
        } ray{wr->castHit, wr->castFraction};
        if (ray.hit) {
            k.grounded = true;
            k.distance = ray.fraction * len;
            k.point = k.mount.lerp(to, ray.fraction);
            k.normal = wr->castNormal.length2() > 0 ? wr->castNormal.normalized() : k.up;
            wr->lastHitDistance = k.distance;
            if (ray.hit->body && !ray.hit->body->kinematic && ray.hit->body->inWorld) k.ground = ray.hit->body->body.get();
            if (ray.hit->body && ray.hit->body->inWorld)
                k.groundVel = ray.hit->body->body->getVelocityInLocalPoint(
                    k.point - ray.hit->body->body->getCenterOfMassPosition());
            k.vrel = body.getVelocityInLocalPoint(k.point - com) - k.groundVel;
            float x = len - k.distance;  // compression, beyond `travel` on the bump stop
            float xdot = -k.vrel.dot(k.up);
            const JointSpring& sp = w.suspensionSpring;
            float force = sp.spring * (x - std::clamp(sp.targetPosition, 0.0f, 1.0f) * travel) + sp.damper * xdot;
            // The bump stop absorbs a hard landing instead of throwing the car back up: it is stiff while it
            // is being compressed and gives back only a fifth of that on the way out.
            if (x > travel)
                force += kBumpStiffness * sp.spring * (x - travel) * (xdot > 0 ? 1.0f : 0.2f) +
                         2.0f * sp.damper * std::max(0.0f, xdot);
            k.load = std::max(0.0f, force);
            ++groundedCount;
            w.hit_.collider = ray.hit->collider;
        }
        work.push_back(k);
    }

    // Tyres: slips, curves, the spinning wheel, the combined limit.
    for (WheelWork& k : work) {
        WheelCollider& w = *k.w;
        float r = std::max(0.01f, w.radius);
        float inertia = std::max(0.01f, 0.5f * std::max(0.1f, w.mass) * r * r);
        float damping = std::max(0.0f, w.wheelDampingRate);
        // Inputs written by drivers, replays and scripts: a value that is not finite counts as 0.
        float brake = std::max(0.0f, FiniteOr0(w.brakeTorque));
        float motor = FiniteOr0(w.motorTorque);
        float omega = w.omega_;
        if (!k.grounded) {
            omega = (omega + dt * motor / inertia) / (1.0f + dt * damping / inertia);
            float stop = brake * dt / inertia;
            omega = std::fabs(omega) <= stop ? 0.0f : omega - Sign(omega) * stop;
            w.omega_ = std::clamp(omega, -kMaxSpin, kMaxSpin);
            w.grounded_ = false;
            w.travel_ = 1.0f;
            w.sprungMass_ = 0;
            continue;
        }
        // Quat::AngleAxis(steer, up): the kept turn about the local up axis holds the sine of the half
        // angle in y and its cosine in w.
        const Quat& turn = SteerTurn(*k.rec, FiniteOr0(w.steerAngle));
        Vec3 axis = FromBt(k.up).Normalized();
        Quat steer{axis.x * turn.y, axis.y * turn.y, axis.z * turn.y, turn.w};
        btVector3 heading = ToBt(steer * FromBt(k.forward));
        btVector3 f = heading - k.normal * heading.dot(k.normal);
        if (f.length2() < 1e-8f) f = k.up.cross(k.normal).cross(k.normal);  // facing straight into the ground
        f = f.length2() > 1e-8f ? f.normalized() : btVector3(0, 0, 1);
        btVector3 s = k.normal.cross(f);
        k.f = f;
        k.s = s;
        k.vf = k.vrel.dot(f);
        k.vs = k.vrel.dot(s);

        const Curve cf(w.forwardFriction);
        const Curve cs(w.sidewaysFriction);
        const float stiffF = w.forwardFriction.stiffness, stiffS = w.sidewaysFriction.stiffness;
        float N = k.load;
        float denomF = std::max(std::fabs(k.vf), kSlipSpeedFloor);
        float alpha = std::atan2(k.vs, std::max(std::fabs(k.vf), kSlipSpeedFloor));
        float unusedSlope;
        float rawS = -Sign(alpha) * N * stiffS * cs.At(alpha, unusedSlope);
        float maxF = std::max(1e-3f, N * stiffF * w.forwardFriction.extremumValue);
        float maxS = std::max(1e-3f, N * stiffS * w.sidewaysFriction.extremumValue);
        const float shareS = (rawS / maxS) * (rawS / maxS);
        const float slopeScale = N * stiffF;
        // The forward force at spin `om` within the combined limit; also its slope against the spin, the
        // slip and the limit's scale, which the sideways force shares.
        auto forceF = [&](float om, float& slope, float& sigma, float& scale) {
            sigma = (om * r - k.vf) / denomF;
            float curveSlope;
            float raw = Sign(sigma) * N * stiffF * cf.At(sigma, curveSlope);
            float e = (raw / maxF) * (raw / maxF) + shareS;
            scale = e > 1.0f ? 1.0f / std::sqrt(e) : 1.0f;
            slope = std::max(0.0f, slopeScale * curveSlope * r / denomF * scale);
            return raw * scale;
        };
        // The spin is stiff (a light wheel on a loaded tyre): implicit steps, brake applied towards zero.
        // Each sub-step starts from the force and slope the previous one ended with.
        float h = dt / kSpinSubSteps;
        float slope, sigma, scale;
        float F = forceF(omega, slope, sigma, scale);
        float sumF = 0;
        for (int i = 0; i < kSpinSubSteps; ++i) {
            float torque = motor - F * r - damping * omega;
            float next = omega + h * torque / (inertia + h * (slope * r + damping));
            float stop = brake * h / inertia;
            next = std::fabs(next) <= stop ? 0.0f : next - Sign(next) * stop;
            omega = std::clamp(next, -kMaxSpin, kMaxSpin);
            F = forceF(omega, slope, sigma, scale);
            sumF += F;
        }
        w.omega_ = omega;
        float Ff = sumF / kSpinSubSteps;
        float Fs = rawS * scale;

        // Never push harder than what would stop the sliding within this step. The car's effective mass at
        // the contact counts its rotation (a sideways push at the road also rolls the body), and the grounded
        // wheels push together, so each takes its part of it.
        auto effectiveMass = [&](const btVector3& d) {
            if (!dynamic) return 0.0f;
            btVector3 rxd = (k.point - com).cross(d);
            float K = body.getInvMass() * (d * body.getLinearFactor()).dot(d) +
                      rxd.dot(body.getInvInertiaTensorWorld() * rxd);
            return K > 0 ? 1.0f / K / static_cast<float>(std::max(1, groundedCount)) : 0.0f;
        };
        float capS = effectiveMass(s) * std::fabs(k.vs) / dt;
        float capF = effectiveMass(f) * std::fabs(omega * r - k.vf) / dt;
        Fs = std::clamp(Fs, -capS, capS);
        Ff = std::clamp(Ff, -capF, capF);

        float speed = std::sqrt(k.vf * k.vf + k.vs * k.vs);
        k.stick = std::clamp(1.0f - speed / kStickSpeed, 0.0f, 1.0f);
        k.locked = brake > 0 && omega == 0.0f;
        k.limitS = maxS;
        k.limitF = std::min(maxF, brake / r);
        float fsApplied = Fs * (1.0f - k.stick);
        float ffApplied = k.locked ? Ff * (1.0f - k.stick) : Ff;

        w.grounded_ = true;
        w.hit_.point = FromBt(k.point);
        w.hit_.normal = FromBt(k.normal);
        w.hit_.forwardDir = FromBt(f);
        w.hit_.sidewaysDir = FromBt(s);
        w.hit_.force = N;
        w.hit_.forwardSlip = sigma;
        w.hit_.sidewaysSlip = alpha;
        float travel = std::max(0.0f, w.suspensionDistance);
        w.travel_ = travel > 0 ? std::clamp((k.distance - r) / travel, 0.0f, 1.0f) : 0.0f;
        w.sprungMass_ = N / g;

        if (!dynamic) continue;
        btVector3 suspension = k.up * N;
        btVector3 grip = f * ffApplied + s * fsApplied;
        btVector3 gripPoint = k.point + k.up * w.forceAppPointDistance;
        body.applyForce(suspension, k.point - com);
        body.applyForce(grip, gripPoint - com);
        k.applied = suspension + grip;
    }

    // Parked grip: solve the impulses that bring the slow contacts to rest, given every other force of
    // this step, with a few Gauss-Seidel passes over the wheels (they share one body).
    if (dynamic) {
        bool any = false;
        for (const WheelWork& k : work) any = any || (k.grounded && k.stick > 0);
        if (any) {
            const float invMass = body.getInvMass();
            const btVector3 lin = body.getLinearFactor();
            const btMatrix3x3& invI = body.getInvInertiaTensorWorld();
            btVector3 v = body.getLinearVelocity() + (body.getTotalForce() * invMass + body.getGravity()) * dt * lin;
            btVector3 wv = body.getAngularVelocity() + (invI * body.getTotalTorque()) * dt;
            for (int it = 0; it < kStickIterations; ++it) {
                for (WheelWork& k : work) {
                    if (!k.grounded || k.stick <= 0) continue;
                    btVector3 rel = k.point - com;
                    for (int axis = 0; axis < 2; ++axis) {
                        if (axis == 0 && !k.locked) continue;
                        const btVector3& d = axis == 0 ? k.f : k.s;
                        float& acc = axis == 0 ? k.accF : k.accS;
                        float limit = (axis == 0 ? k.limitF : k.limitS) * dt;
                        btVector3 rxd = rel.cross(d);
                        float K = invMass * (d * lin).dot(d) + rxd.dot(invI * rxd);
                        if (K <= 0) continue;
                        float vel = (v + wv.cross(rel) - k.groundVel).dot(d);
                        float next = std::clamp(acc - vel / K, -limit, limit);
                        float delta = next - acc;
                        acc = next;
                        v += d * (delta * invMass) * lin;
                        wv += invI * rxd * delta;
                    }
                }
            }
            for (WheelWork& k : work) {
                if (!k.grounded || k.stick <= 0) continue;
                btVector3 grip = (k.f * k.accF + k.s * k.accS) * (k.stick / dt);
                body.applyForce(grip, k.point - com);
                k.applied += grip;
            }
        }
        // The ground pushes back: a car standing on a loose plank presses it down and drags it along.
        for (const WheelWork& k : work)
            if (k.grounded && k.ground) {
                k.ground->activate();
                k.ground->applyForce(-k.applied, k.point - k.ground->getCenterOfMassPosition());
            }
    }
    for (WheelWork& k : work) k.w->rpm_ = k.w->omega_ * 60.0f / (2.0f * kPi);
}

void PhysicsWorld::Impl::UpdateWheelPoses(BodyRec* b, float dt) {
    auto pose = [dt](WheelRec& wr) {
        WheelCollider& w = *wr.wheel;
        // The mount is read here (the next step's casts reuse it); the pose itself waits for a reader.
        const WheelRec& m = Mount(wr, w, *w.transform());
        float r = std::max(0.01f, w.radius);
        float travel = std::max(0.0f, w.suspensionDistance);
        WheelCollider::PoseParts& k = w.poseParts_;
        k.mountRot = m.mountRot;
        k.mountUp = m.mountUp;
        k.mountPoint = m.mountPoint;
        k.drop = wr.lastHitDistance >= 0 ? std::clamp(wr.lastHitDistance - r, 0.0f, travel) : travel;
        // fmod returns an angle within a turn unchanged; only one that went past it needs the call.
        float spin = w.spinAngle_ + w.omega_ * dt * kRad2Deg;
        w.spinAngle_ = std::fabs(spin) < 360.0f ? spin : std::fmod(spin, 360.0f);
        k.spin = w.spinAngle_;
        k.steer = std::isfinite(w.steerAngle) ? w.steerAngle : 0.0f;
        w.poseDue_ = true;
        if (!wr.body) w.rpm_ = w.omega_ * 60.0f / (2.0f * kPi);
    };
    if (b) {
        for (WheelRec* wr : b->wheels) pose(*wr);
        return;
    }
    for (auto& wr : wheels)
        if (!wr->body) pose(*wr);
}
