// One physics step with 1, 10 and 100 player cars on flat ground with ramps, against raw Bullet stepping
// the same bodies and rays. The engine step is a whole fixed step: every car's FixedUpdate (drive, anti-roll,
// downforce), the wheel model (a ray per wheel, springs, tyre slips, the implicit wheel spin, parked grip),
// the Bullet step, pose write-back and contact callbacks. The raw step does what any Bullet car needs at the
// least: the same compound bodies and static shapes, one closest-hit ray per wheel, a linear spring, linear
// tyre damping and a drive force per wheel, then the same Bullet step.
//
// The ratio that matters: BM_EngineStep/N divided by BM_RawBulletStep/N.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "vehicles/Vehicle.h"
#include "vehicles/ScriptedDriver.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {

constexpr float kStep = 0.02f;
constexpr float kSpacing = 60.0f;  // between the centres of the cars' circles

// Cars on a square grid around the origin; each drives a circle of its own, with a ramp beside it. (The
// ground stays below 1 km: Bullet's own ray test misses boxes much bigger than that, so the raw loop would
// drop its cars onto their bellies.)
Vec3 Slot(int i, int n) {
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    float offset = kSpacing * static_cast<float>(side - 1) * 0.5f;
    return {kSpacing * static_cast<float>(i % side) - offset, 0.05f, kSpacing * static_cast<float>(i / side) - offset};
}

void BuildStatics(int n, std::vector<std::pair<Vec3, Quat>>& ramps) {
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    for (int i = 0; i < side * side; ++i) {
        Vec3 c = Slot(i, side * side);
        ramps.emplace_back(c + Vec3{22, 1.0f, 0}, Quat::Euler(0, static_cast<float>(i * 37 % 360), 0));
    }
}

// ---------------------------------------------------------------- the engine

class EngineScene {
public:
    explicit EngineScene(int cars) {
        Log::SetQuiet(true);
        Resources::SetRoot(RAMPLINE_ASSETS);
        engine_ = std::make_unique<Engine>();
        GameObject* ground = GameObject::Create("Ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {800, 1, 800};
        ground->GetComponent<BoxCollider>()->Refresh();
        std::vector<std::pair<Vec3, Quat>> ramps;
        BuildStatics(cars, ramps);
        for (auto& [pos, rot] : ramps) {
            GameObject* r = GameObject::Create("Ramp");
            r->transform()->SetPositionAndRotation(pos, rot);
            r->transform()->SetLocalScale({8, 2, 12});
            r->AddComponent<MeshCollider>()->mesh = "ramp";
            r->GetComponent<MeshCollider>()->Refresh();
        }
        const Template* t = Resources::LoadTemplate("PlayerVehicles/Rampster");
        for (int i = 0; i < cars; ++i) {
            GameObject* go = engine_->Instantiate(*t, Slot(i, cars), Quat::identity());
            Vehicle* car = go->GetComponent<Vehicle>();
            auto* driver = go->AddComponent<ScriptedDriver>();
            driver->controls = {.throttle = 0.35f, .steering = 0.7f};
            car->SetDriver(driver);
            car->controllable = true;
            cars_.push_back(car);
        }
        engine_->RunFrames(100, kStep);  // settled and driving
    }
    void Step() { engine_->Frame(kStep); }

private:
    std::unique_ptr<Engine> engine_;
    std::vector<Vehicle*> cars_;
};

// ---------------------------------------------------------------- raw Bullet

class RawScene {
public:
    explicit RawScene(int cars) {
        world_ = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher_, &broadphase_, &solver_, &config_);
        world_->setGravity({0, -9.81f, 0});
        world_->setForceUpdateAllAabbs(false);
        AddStatic(new btBoxShape({400, 0.5f, 400}), btTransform(btQuaternion::getIdentity(), {0, -0.5f, 0}));
        std::vector<std::pair<Vec3, Quat>> ramps;
        BuildStatics(cars, ramps);
        for (auto& [pos, rot] : ramps) {
            auto* hull = new btConvexHullShape();
            const float h = 0.5f;
            for (btVector3 p : {btVector3(-h, -h, -h), btVector3(h, -h, -h), btVector3(-h, -h, h), btVector3(h, -h, h),
                                btVector3(-h, h, h), btVector3(h, h, h)})
                hull->addPoint(p * btVector3(8, 2, 12), false);
            hull->recalcLocalAabb();
            hull->setMargin(0.01f);
            hull->initializePolyhedralFeatures();
            AddStatic(hull, btTransform(btQuaternion(rot.x, rot.y, rot.z, rot.w), {pos.x, pos.y, pos.z}));
        }
        box_ = std::make_unique<btBoxShape>(btVector3(0.9f, 0.36f, 2.05f));
        for (int i = 0; i < cars; ++i) {
            Vec3 s = Slot(i, cars);
            auto compound = std::make_unique<btCompoundShape>(false, 1);
            compound->addChildShape(btTransform(btQuaternion::getIdentity(), {0, 0.36f, -0.1f}), box_.get());
            btVector3 inertia;
            compound->calculateLocalInertia(1200, inertia);
            auto body = std::make_unique<btRigidBody>(1200, nullptr, compound.get(), inertia);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), {s.x, s.y + 0.42f, s.z}));
            body->setActivationState(DISABLE_DEACTIVATION);
            world_->addRigidBody(body.get());
            compounds_.push_back(std::move(compound));
            bodies_.push_back(std::move(body));
        }
        for (int i = 0; i < 100; ++i) Step();
    }
    ~RawScene() {
        for (auto& b : bodies_) world_->removeRigidBody(b.get());
        for (auto& o : statics_) world_->removeCollisionObject(o.get());
    }

    // Only Bullet's own step: the bodies hover on a central force instead of their wheels.
    void StepSimulationOnly() {
        for (auto& b : bodies_) b->applyCentralForce(btVector3(0, 9.81f * 1200.0f, 0));
        world_->stepSimulation(kStep, 0, kStep);
    }
    void Step() {
        static const btVector3 mounts[4] = {{-0.8f, 0.03f, 1.3f}, {0.8f, 0.03f, 1.3f}, {-0.8f, 0.03f, -1.25f},
                                            {0.8f, 0.03f, -1.25f}};
        for (auto& b : bodies_) {
            const btTransform& t = b->getWorldTransform();
            btVector3 up = t.getBasis().getColumn(1), fwd = t.getBasis().getColumn(2), right = t.getBasis().getColumn(0);
            for (const btVector3& m : mounts) {
                btVector3 from = t * m, to = from - up * 0.59f;
                btCollisionWorld::ClosestRayResultCallback ray(from, to);
                world_->rayTest(from, to, ray);
                if (!ray.hasHit()) continue;
                btVector3 rel = ray.m_hitPointWorld - b->getCenterOfMassPosition();
                btVector3 v = b->getVelocityInLocalPoint(rel);
                float compression = 0.59f * (1.0f - ray.m_closestHitFraction);
                float load = std::max(0.0f, 42000.0f * (compression - 0.075f) - 4200.0f * v.dot(up));
                b->applyForce(up * load, rel);
                b->applyForce(-right * (v.dot(right) * 800.0f) + fwd * (1200.0f - v.dot(fwd) * 60.0f), rel);
            }
            b->applyTorque(up * 1500.0f);
        }
        world_->stepSimulation(kStep, 0, kStep);
    }

private:
    void AddStatic(btCollisionShape* shape, const btTransform& at) {
        shapes_.emplace_back(shape);
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(at);
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world_->addCollisionObject(o.get());
        o->forceActivationState(ISLAND_SLEEPING);
        world_->updateSingleAabb(o.get());
        statics_.push_back(std::move(o));
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionObject>> statics_;
    std::unique_ptr<btBoxShape> box_;
    std::vector<std::unique_ptr<btCompoundShape>> compounds_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

void BM_EngineStep(benchmark::State& state) {
    EngineScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.Step();
    state.counters["cars"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_EngineStep)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_RawBulletStep(benchmark::State& state) {
    RawScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.Step();
    state.counters["cars"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RawBulletStep)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// What Bullet's step alone costs with these bodies (the floor under both of the above).
void BM_BulletSimulationOnly(benchmark::State& state) {
    RawScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.StepSimulationOnly();
    state.counters["cars"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_BulletSimulationOnly)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
