/*
 * Sets up a small physics world for car tests and the means to drive in it. A test lays down
 * ground or ramps, all of them boxes made by Block, then spawns a car, whose controls come from a
 * ScriptedDriver. It writes the pedals and advances the engine in fixed steps, reading the car's
 * state in between.
 */
#pragma once
// A fresh engine with the game's assets, flat ground, and the ramp car from its template.
#include <gtest/gtest.h>

#include <memory>

#include "vehicles/CarAutopilot.h"
#include "vehicles/PlayerCar.h"
#include "vehicles/ScriptedDriver.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

class CarTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoot(RAMPLINE_ASSETS);
        engine_ = std::make_unique<Engine>();
    }
    void TearDown() override { engine_.reset(); }

    // Steps are 0.02 s long, so 50 make a second; Seconds() repeats the figure and must change
    // with it.
    void Steps(int n) { engine_->RunFrames(n, 0.02); }
    float Seconds(int steps) const { return 0.02f * static_cast<float>(steps); }

    GameObject* Block(const std::string& name, const Vec3& pos, const Vec3& size, const Quat& rot = Quat::identity()) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPositionAndRotation(pos, rot);
        go->AddComponent<BoxCollider>()->size = size;
        go->GetComponent<BoxCollider>()->Refresh();
        return go;
    }
    // The box is 1 thick and centred at -0.5, so its top lies at y = 0; it reaches 1000 each way
    // in x and z.
    GameObject* Ground() { return Block("Ground", {0, -0.5f, 0}, {2000, 1, 2000}); }
    // A ramp rising along +Z: `length` long, up `angle` degrees, its foot at `foot`.
    GameObject* Ramp(const Vec3& foot, float length, float angle, float width = 12.0f) {
        Quat tilt = Quat::Euler(-angle, 0, 0);
        Vec3 along = tilt * Vec3::forward();
        Vec3 below = tilt * Vec3::down();
        // The centre is half the length up the slope and half the thickness below it, so the top
        // face passes through `foot`. With length 25 and angle 20 the far end is about 8.6 high.
        return Block("Ramp", foot + along * (length * 0.5f) + below * 0.5f, {width, 1, length}, tilt);
    }

    PlayerCar* SpawnCar(const Vec3& pos = {0, 0.05f, 0}, const Quat& rot = Quat::identity()) {
        const Template* t = Resources::LoadTemplate("PlayerVehicles/Rampster");
        // ASSERT_NE cannot be used in a function that returns a value, hence the check followed by
        // a null return.
        EXPECT_NE(t, nullptr);
        if (!t) return nullptr;
        GameObject* go = engine_->Instantiate(*t, pos, rot);
        PlayerCar* car = go ? go->GetComponent<PlayerCar>() : nullptr;
        EXPECT_NE(car, nullptr);
        if (car) {
            car->SetDriver(go->AddComponent<ScriptedDriver>());
            car->controllable = true;
        }
        return car;
    }
    // The controls the test drives a spawned car with.
    static VehicleControls& Pedals(PlayerCar* car) { return car->GetComponent<ScriptedDriver>()->controls; }

    std::unique_ptr<Engine> engine_;
};
