/*
 * Tests build their scenes from real game objects in an engine made before each test and destroyed
 * after it, then advance it in fixed steps and look at the outcome. The builders set a collider's
 * fields first and refresh it last, so the shape is up to date before the first step. A mass above
 * zero adds a Rigidbody, and zero leaves the collider static unless a parent has a body. Contact
 * callbacks end up as lines in a vector owned by the test. The test car is put together on its
 * own, without the fixture.
 */
#pragma once
// A fresh engine per test and small builders for the scenes the physics tests need.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

// Writes every contact callback it receives as "<object>.<Hook>(<other object>)".
class ContactLog : public Component {
public:
    // Belongs to the test. While it is null nothing is written, but the numbers below are still
    // kept.
    std::vector<std::string>* out = nullptr;
    float lastRelativeSpeed = 0;
    int lastContactCount = 0;
    void OnTriggerEnter(Collider* o) override { Note("TriggerEnter", o); }
    // Stays are repeated for as long as the overlap lasts, so they are counted and not logged.
    // Triggers and collisions share the counter.
    void OnTriggerStay(Collider* o) override { ++stays; }
    void OnTriggerExit(Collider* o) override { Note("TriggerExit", o); }
    void OnCollisionEnter(const Collision& c) override {
        // Overwritten by each new collision, so these hold the values of the latest impact.
        lastRelativeSpeed = c.relativeVelocity.Magnitude();
        lastContactCount = c.contactCount();
        Note("CollisionEnter", c.collider);
    }
    void OnCollisionStay(const Collision&) override { ++stays; }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c.collider); }
    int stays = 0;

private:
    // The receiver comes first: a gate that a crate enters logs "Gate.TriggerEnter(Crate)".
    void Note(const char* what, Collider* other) {
        if (out) out->push_back(gameObject()->name + "." + what + "(" + other->gameObject()->name + ")");
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { engine_ = std::make_unique<Engine>(); }
    void TearDown() override { engine_.reset(); }

    // Physics steps of 0.02 s (one frame each, no frame-time jitter).
    void Steps(int n) { engine_->RunFrames(n, 0.02); }
    Engine& engine() { return *engine_; }

    GameObject* Box(const std::string& name, const Vec3& pos, const Vec3& size, float mass = 0.0f,
                    Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        // The parent is set before this, and the position is still a world position, not an offset
        // from the parent.
        go->transform()->SetPosition(pos);
        go->AddComponent<BoxCollider>()->size = size;
        if (mass > 0) go->AddComponent<Rigidbody>()->mass = mass;
        // Comes after the size and the body are in place, so that the refresh takes in both.
        go->GetComponent<BoxCollider>()->Refresh();
        return go;
    }
    GameObject* Trigger(const std::string& name, const Vec3& pos, const Vec3& size) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        auto* c = go->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = true;
        c->Refresh();
        return go;
    }
    // The slab is 1 m thick and centred half a metre below y, which puts its top face exactly at
    // y.
    GameObject* Ground(float y = 0.0f) { return Box("Ground", {0, y - 0.5f, 0}, {400, 1, 400}); }
    ContactLog* Listen(GameObject* go, std::vector<std::string>& out) {
        auto* l = go->AddComponent<ContactLog>();
        l->out = &out;
        return l;
    }

    // A test may replace it to start again midway; pointers into the old engine must not be used
    // after that.
    std::unique_ptr<Engine> engine_;
};

// A plain four-wheeled test car built in code: a 1200 kg body and four wheels, no controller.
struct TestCar {
    // Plain pointers: copying this struct does not copy the car.
    GameObject* root = nullptr;
    Rigidbody* rb = nullptr;
    WheelCollider* wheels[4] = {};  // FL, FR, RL, RR

    static TestCar Build(const Vec3& pos, const Quat& rot = Quat::identity()) {
        TestCar c;
        c.root = GameObject::Create("Car");
        c.root->transform()->SetPositionAndRotation(pos, rot);
        c.rb = c.root->AddComponent<Rigidbody>();
        c.rb->mass = 1200;
        // Lower than the middle of the box at 0.45, which makes the car harder to tip over.
        c.rb->SetCenterOfMass({0, 0.2f, 0});
        auto* box = c.root->AddComponent<BoxCollider>();
        box->center = {0, 0.45f, 0};
        box->size = {1.8f, 0.7f, 4.2f};
        // The same order as the names and the wheels array, with the front at positive z. Drive
        // relies on it.
        const Vec3 at[4] = {{-0.8f, 0, 1.35f}, {0.8f, 0, 1.35f}, {-0.8f, 0, -1.35f}, {0.8f, 0, -1.35f}};
        const char* names[4] = {"FL", "FR", "RL", "RR"};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::Create(names[i], c.root->transform());
            // A local position, so the wheels follow the place and rotation given to the root.
            w->transform()->SetLocalPosition(at[i]);
            c.wheels[i] = w->AddComponent<WheelCollider>();
            c.wheels[i]->radius = 0.35f;
            c.wheels[i]->suspensionDistance = 0.2f;
            c.wheels[i]->suspensionSpring = {50000, 4500, 0.5f};
            c.wheels[i]->mass = 20;
        }
        return c;
    }
    void Brake(float torque) {
        for (auto* w : wheels) w->brakeTorque = torque;
    }
    void Drive(float torque) {
        // Indices 2 and 3 are the rear wheels. The torque stays set until the next call.
        wheels[2]->motorTorque = wheels[3]->motorTorque = torque;
    }
    Vec3 position() const { return root->transform()->position(); }
    // Has no sign and includes sideways and vertical motion, so reversing or falling also reads as
    // positive.
    float speed() const { return rb->velocity().Magnitude(); }
};
