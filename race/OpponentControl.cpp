#include "race/OpponentControl.h"

#include <cmath>

#include "platform/core/Layers.h"
#include "platform/core/Random.h"
#include "platform/core/Workers.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "race/Brakezone.h"
#include "race/RaceManager.h"
#include "race/RacerVehicle.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "vehicles/Vehicle.h"

namespace Brumo {

RL_COMPONENT(OpponentControl, "OpponentControl");

using namespace OpponentBrain;

namespace {
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The racer a contact or ray touched: the root of the object, when it carries a Statistics.
GameObject* RacerRoot(GameObject* hit) {
    if (!hit) return nullptr;
    GameObject* root = hit->transform()->root()->gameObject();
    return root->GetComponent<Statistics>() ? root : nullptr;
}
}  // namespace

namespace {
// Every AI driver that exists, for the step's sensor phase; the order does not matter, each writes its own.
std::vector<Ref<OpponentControl>>& Drivers() {
    static std::vector<Ref<OpponentControl>> all;
    return all;
}
}  // namespace

void OpponentControl::Awake() {
    Drivers().push_back(this);
    stats_ = GetComponent<Statistics>();
    body_ = GetComponent<Rigidbody>();
    randomValue = Random::Global().value() * 100;
}

void OpponentControl::OnDestroy() {
    std::erase_if(Drivers(), [this](const Ref<OpponentControl>& d) { return !d || d.get() == this; });
}

void OpponentControl::Start() {
    SetDifficulty(difficulty);
    RandomizeAIBehaviour();
}

void OpponentControl::SetDifficulty(AiDifficulty d) {
    DifficultyValues v{accelerationSensitivity, brakeSensitivity, accelerationWander, nitroProbability, brakezoneFactor};
    if (!DifficultyPreset(static_cast<int>(d), v, [](float lo, float hi) { return Random::Global().Range(lo, hi); }))
        return;  // Custom: everything stays, the difficulty field included
    difficulty = d;
    accelerationSensitivity = v.accelerationSensitivity;
    brakeSensitivity = v.brakeSensitivity;
    accelerationWander = v.accelerationWander;
    nitroProbability = v.nitroProbability;
    brakezoneFactor = v.brakezoneFactor;
}

void OpponentControl::RandomizeAIBehaviour() {
    if (!randomBehaviour) return;
    wanderRate = Random::Global().Range(0.01f, 0.25f);
    accelerationFluctationRate = Random::Global().Range(0.1f, 1.0f);
}

void OpponentControl::EndOvertake() {
    aiState = AiState::FollowingPath;
    overtake.End();
}

void OpponentControl::RespawnRacer() {
    stuck.stuckTimer = 0;
    RaceManager* rm = RaceManager::instance.get();
    Statistics* s = stats_.get();
    if (rm && s) rm->RespawnRacer(gameObject(), s->lastPassedNode.get(), 3.0f);
}

OpponentBrain::Tuning OpponentControl::tuning() const {
    return {accelerationSensitivity, brakeSensitivity, accelerationWander, steerSensitivity,
            maxWanderDistance,       cautionSpeed,     cautionAngle,       cautionAmount};
}

void OpponentControl::StartOvertake(GameObject* other) {
    overtakeTarget = other;
    if (aiState == AiState::Overtaking) return;
    aiState = AiState::Overtaking;
    overtake.active = true;
    overtake.counter = 0;
}

void OpponentControl::BeforePollBesideOthers() {
    if (RankManager* rk = RankManager::instance.get()) rk->Places();
}

bool OpponentControl::RacerWithin(float distance) const {
    RankManager* rk = RankManager::instance.get();
    if (!rk) return true;  // no list of racers to look at: cast the rays
    return rk->RacerWithin(stats_.get(), transform()->position(), distance);
}

void OpponentControl::CastRays(float speed, RayHits& rays, GameObject*& centreRacer) const {
    Transform* t = transform();
    const Vec3 o = t->position() + Vec3::up() * sensorHeight;
    const Vec3 fwd = t->forward(), right = t->right(), up = t->up();
    const Rigidbody* own = body_.get();
    const int ignoreLayer = Layers::IgnoreCollision;

    // The racer's own colliders and every trigger volume are invisible to its sensors.
    rays = RayHits{};
    centreRacer = nullptr;
    auto cast = [&](Ray k, const Vec3& origin, const Vec3& dir, float length) {
        RaycastHit hit;
        if (!Physics::Raycast(origin, dir, hit, length, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore, own))
            return;
        GameObject* racer = RacerRoot(hit.gameObject);
        rays[k] = {true, racer != nullptr, hit.gameObject->layer() == ignoreLayer};
        if (k == CentreForward && racer && !rays[k].ignoreLayer) centreRacer = racer;
    };
    // The forward rays decide when they touch a racer (an overtake), and "something ahead" decides only
    // for a racer slow enough to count as stuck (whether to back out) and at a nitro trigger. Otherwise
    // they are not cast; the outer two only tell that something is ahead, so once one ray saw it they
    // are not cast either.
    if (speed <= kStuckSpeed || inNitroTrigger_ || RacerWithin(forwardDistance + forwardLateralDistance + 4.0f)) {
        cast(CentreForward, o, fwd, forwardDistance);
        if (!rays[CentreForward].hit) cast(RightForward, o + right * forwardLateralDistance, fwd, forwardDistance);
        if (!rays[CentreForward].hit && !rays[RightForward].hit)
            cast(LeftForward, o - right * forwardLateralDistance, fwd, forwardDistance);
    }
    // The four side rays decide only when they touch another racer (avoidance); with no racer within
    // their reach they are not cast, which changes no decision and saves most of the rays of a spread-out
    // field. A racer's colliders lie within a few metres of its root.
    // Nor is a side ray that passes by every other body: a racer's colliders are on its body.
    if (RacerWithin(std::max(angleDistance, sidewayDistance) + 4.0f)) {
        auto side = [&](Ray k, const Vec3& dir, float length) {
            if (Physics::RayNearBody(o, dir, length, own)) cast(k, o, dir, length);
        };
        side(Right30, Quat::AngleAxis(30, up) * fwd, angleDistance);
        side(Left30, Quat::AngleAxis(-30, up) * fwd, angleDistance);
        side(Right90, right, sidewayDistance);
        side(Left90, -right, sidewayDistance);
    }
}

bool OpponentControl::CastsHold(const Casts& c) const {
    const Engine* e = Engine::current();
    const Transform* t = transform();
    return c.step != 0 && c.step == e->fixedStepCount() && c.destructions == e->destructionCount() &&
           c.teleports == RacerVehicle::TeleportCount() && c.position == t->position() && c.rotation == t->rotation() &&
           c.speed == currentSpeed && c.nitroTrigger == inNitroTrigger_;
}

void OpponentControl::CastAllSensors() {
    if (Workers::count() <= 1) return;  // one thread: each AI casts in its own Drive
    Engine* e = Engine::current();
    if (!e) return;
    static std::vector<OpponentControl*> all;  // the live ones, for the threads
    all.clear();
    for (const Ref<OpponentControl>& d : Drivers())
        if (OpponentControl* ai = d.get()) all.push_back(ai);
    if (all.size() < 2) return;
    // What the casts read is brought up to date here, on this thread: the racer table with its grid and
    // the physics world's pending changes and ray grids; reading every racer's position and each AI's
    // pose here also fills what a child transform keeps of its world pose. The threads then only read.
    if (RankManager* rk = RankManager::instance.get()) rk->Places();
    {
        RaycastHit hit;
        Physics::Raycast(Vec3{}, Vec3::up(), hit, 0.01f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore);
        Physics::RayNearBody(Vec3{}, Vec3::up(), 0.01f, nullptr);
    }
    const uint64_t step = e->fixedStepCount(), destructions = e->destructionCount();
    const uint64_t teleports = RacerVehicle::TeleportCount();
    for (OpponentControl* ai : all) {
        ai->casts_.step = 0;
        const Vehicle* v = ai->isActiveAndEnabled() && ai->stats_ ? ai->GetComponent<Vehicle>() : nullptr;
        if (!v) continue;
        Casts& c = ai->casts_;
        c.step = step;
        c.destructions = destructions;
        c.teleports = teleports;
        c.speed = v->SpeedKmh();
        c.nitroTrigger = ai->inNitroTrigger_;
        c.position = ai->transform()->position();
        c.rotation = ai->transform()->rotation();
    }
    Workers::For(
        all.size(),
        [](size_t k) {
            OpponentControl* ai = all[k];
            if (ai->casts_.step != 0) ai->CastRays(ai->casts_.speed, ai->casts_.rays, ai->casts_.centreRacer);
        },
        4);
}

void OpponentControl::Sensors() {
    RayHits rays;
    GameObject* centreRacer = nullptr;
    if (CastsHold(casts_)) {
        rays = casts_.rays;
        centreRacer = casts_.centreRacer;
    } else {
        CastRays(currentSpeed, rays, centreRacer);
    }
    casts_.step = 0;  // used once

    const SensorReading r = ReadSensors(rays, avoidanceSensitivity);
    somethingFront = r.somethingFront;
    somethingLeft = r.somethingLeft;
    somethingRight = r.somethingRight;
    avoidanceSteer = r.avoidanceSteer;
    if (centreRacer) StartOvertake(centreRacer);
}

void OpponentControl::Update() {
    const float dt = Time::deltaTime();

    // The overtake runs frame by frame, like the nitro burst and the stuck timers.
    if (overtake.active) {
        GameObject* other = overtakeTarget.get();
        const Vec3 otherLocal = other ? transform()->InverseTransformPoint(other->transform()->position()) : Vec3{};
        StepOvertake(overtake, dt, other != nullptr, otherLocal, maxOvertakeTime, overtakeStrength);
        if (!overtake.active) aiState = AiState::FollowingPath;
    }
    if (nitroTimer_ > 0) nitroTimer_ = std::max(0.0f, nitroTimer_ - dt);

    RaceManager* rm = RaceManager::instance.get();
    Statistics* s = stats_.get();
    const bool checking = rm && rm->raceStarted() && s && !s->finishedRace && !s->knockedOut;
    if (StepStuck(stuck, dt, checking, currentSpeed, somethingFront, respawnTime).respawn) RespawnRacer();
}

void OpponentControl::Drive(const Vehicle& vehicle, VehicleControls& controls) {
    Statistics* s = stats_.get();
    if (!s) return;  // not a racer: nothing to follow

    GameObject* racer = gameObject();
    currentSpeed = vehicle.SpeedKmh();
    // The rays see the world as the last physics step left it, once per step (not once per frame: a
    // faster display would cast more rays and decide no better).
    Sensors();
    if (s->knockedOut) topSpeed = brakeSpeed;
    else topSpeed = brakezone ? brakeSpeed * brakezoneFactor : RacerVehicle::TopSpeedKmh(racer);

    Transform* t = transform();
    // The aim: the tracker's target; when it is missing or not a number, the last good aim, else the
    // last route node passed, so a racer with nothing valid ahead keeps driving back to the route.
    Vec3 aim, aimForward = t->forward(), aimRight = t->right();
    GameObject* target = s->target.get();
    if (target && Finite(target->transform()->position())) {
        aim = target->transform()->position();
        aimForward = target->transform()->forward();
        aimRight = target->transform()->right();
        lastAim_ = aim;
        haveAim_ = true;
    } else if (haveAim_) {
        aim = lastAim_;
    } else if (GameObject* node = s->lastPassedNode.get()) {
        aim = node->transform()->position();
    } else {
        aim = t->position() + t->forward() * 20.0f;
    }
    if (!Finite(aimForward) || !Finite(aimRight)) {
        aimForward = t->forward();
        aimRight = t->right();
    }

    Situation in;
    in.topSpeed = topSpeed;
    in.currentSpeed = currentSpeed;
    in.approachAngle = Vec3::Angle(t->forward(), aimForward);
    in.spinRate = body_ ? body_->angularVelocity().Magnitude() : 0.0f;
    in.targetLocal = t->InverseTransformPoint(aim);
    in.targetRightLocal = t->InverseTransformDirection(aimRight);
    in.overtaking = aiState == AiState::Overtaking;
    in.avoidOffset = overtake.avoidOffset;
    const float now = Time::time();
    in.wanderNoise = Mathf::PerlinNoise(now * wanderRate, randomValue);
    in.throttleNoise = Mathf::PerlinNoise(now * accelerationFluctationRate, randomValue);
    in.reverse = stuck.reverse;
    in.avoidanceSteer = avoidanceSteer;

    last = Navigate(tuning(), in);
    controls = last.controls;
    controls.nitro = nitroTimer_ > 0 && nitroFires_ && !s->knockedOut;
}

void OpponentControl::OnTriggerEnter(Collider* other) {
    if (!other) return;
    GameObject* go = other->gameObject();
    if (Brakezone* zone = go->GetComponent<Brakezone>()) {
        zones_.push_back(zone);
        brakezone = true;
        brakeSpeed = zone->targetSpeed;
    }
    if (go->CompareTag("NitroTrigger")) {
        inNitroTrigger_ = true;
        Statistics* s = stats_.get();
        if (!isActiveAndEnabled() || (s && s->knockedOut) || nitroTimer_ > 0) return;
        if (Random::Global().value() <= nitroProbability) {
            // A car with something in its forward rays holds the burst back.
            nitroFires_ = !somethingFront;
            nitroTimer_ = 5;
        }
    }
}

void OpponentControl::OnTriggerExit(Collider* other) {
    if (other && other->gameObject()->CompareTag("NitroTrigger")) inNitroTrigger_ = false;
    Brakezone* zone = other ? other->gameObject()->GetComponent<Brakezone>() : nullptr;
    if (!zone) return;
    // Zones laid end to end overlap at their seams: leaving one while still inside the next keeps the
    // next one's limit.
    std::erase_if(zones_, [zone](const Ref<Brakezone>& z) { return !z || z.get() == zone; });
    brakezone = !zones_.empty();
    if (brakezone) brakeSpeed = zones_.back()->targetSpeed;
}

void OpponentControl::OnCollisionEnter(const Collision& c) {
    GameObject* racer = RacerRoot(c.gameObject);
    if (!racer || racer == gameObject()) return;
    ++racerContacts;
    const Vec3 to = racer->transform()->position() - transform()->position();
    if (to.SqrMagnitude() == 0 || Vec3::Angle(transform()->forward(), to) < 90) StartOvertake(racer);
}

}  // namespace Brumo
