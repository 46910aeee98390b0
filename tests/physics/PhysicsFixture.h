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
    std::vector<std::string>* out = nullptr;
    float lastRelativeSpeed = 0;
    int lastContactCount = 0;
    void OnTriggerEnter(Collider* o) override { Note("TriggerEnter", o); }
    void OnTriggerStay(Collider* o) override { ++stays; }
    void OnTriggerExit(Collider* o) override { Note("TriggerExit", o); }
    void OnCollisionEnter(const Collision& c) override {
        lastRelativeSpeed = c.relativeVelocity.Magnitude();
        lastContactCount = c.contactCount();
        Note("CollisionEnter", c.collider);
    }
    void OnCollisionStay(const Collision&) override { ++stays; }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c.collider); }
    int stays = 0;

private:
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
        go->transform()->SetPosition(pos);
        go->AddComponent<BoxCollider>()->size = size;
        if (mass > 0) go->AddComponent<Rigidbody>()->mass = mass;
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
    GameObject* Ground(float y = 0.0f) { return Box("Ground", {0, y - 0.5f, 0}, {400, 1, 400}); }
    ContactLog* Listen(GameObject* go, std::vector<std::string>& out) {
        auto* l = go->AddComponent<ContactLog>();
        l->out = &out;
        return l;
    }

    std::unique_ptr<Engine> engine_;
};
