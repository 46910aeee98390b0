/*
 * Builds a small driving world for each test, with a clock and a set of pedals. A test lays the
 * ground, spawns vehicles, writes to the latest one's controls, then advances the engine before
 * reading results. The engine is shared, so settling a new vehicle also moves those already there.
 */
#pragma once
// A fresh engine with the game's assets and flat ground, and the shipped framework vehicles from their
// templates, driven by a scripted driver and released (controllable).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicles/Car_Controller.h"
#include "vehicles/Motorbike_Controller.h"
#include "vehicles/ScriptedDriver.h"

class VehicleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoot(RAMPLINE_ASSETS);
        engine_ = std::make_unique<Engine>();
    }
    void TearDown() override { engine_.reset(); }

    void Frames(int n) { engine_->RunFrames(n, 1.0 / 60.0); }
    // Steps(50) simulates 50 * 0.02 = 1 second, while Frames needs 60 for the same time.
    void Steps(int n) { engine_->RunFrames(n, 0.02); }

    GameObject* Block(const std::string& name, const Vec3& pos, const Vec3& size, const std::string& material = "") {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        auto* box = go->AddComponent<BoxCollider>();
        box->size = size;
        box->material.name = material;
        box->Refresh();
        return go;
    }
    // Centred half its height below zero, so the top face lies at y = 0.
    GameObject* Ground(const std::string& material = "") { return Block("Ground", {0, -0.5f, 0}, {4000, 1, 4000}, material); }

    // A vehicle from PlayerVehicles/<name>, settled on its springs and released.
    GameObject* Spawn(const std::string& name, const Vec3& pos = {0, 0.05f, 0}, const Quat& rot = Quat::identity(),
                      int settleFrames = 30) {
        const Template* t = Resources::LoadTemplate("PlayerVehicles/" + name);
        // A fatal ASSERT needs a void function, so a missing template is recorded here and null
        // returned.
        EXPECT_NE(t, nullptr) << name;
        if (!t) return nullptr;
        GameObject* go = engine_->Instantiate(*t, pos, rot);
        // Replaced by each spawn; a test driving several vehicles must save the pointer first.
        driver_ = go->AddComponent<ScriptedDriver>();
        Vehicle* v = go->GetComponent<Vehicle>();
        v->SetDriver(driver_);
        v->controllable = true;
        Frames(settleFrames);
        return go;
    }
    // Valid only after a successful Spawn, since driver_ starts null.
    VehicleControls& Pedals() { return driver_->controls; }

    std::unique_ptr<Engine> engine_;
    ScriptedDriver* driver_ = nullptr;
};
