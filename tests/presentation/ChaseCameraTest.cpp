// The chase camera in a small physics scene: a player car on the ground, the camera behind it, and what
// may come between them (a racer parked right behind the car, a wall across the sight line).
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "presentation/PlayerCamera.h"
#include "race/Statistics.h"

using Brumo::PlayerCamera;

namespace {

class ChaseCameraScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_unique<Engine>();
        GameObject* ground = Box("Ground", {0, -0.5f, 0}, {400, 1, 400});
        ground->SetLayer(Layers::Ground);
        // The player's car faces +z: the chase camera sits behind it, towards -z.
        car_ = Body("Player", {0, 0.6f, 0}, {1.8f, 1.2f, 4.0f});
        car_->tag = "Player";
        GameObject* cam = GameObject::Create("PlayerCamera");
        cam->transform()->SetPosition({0, 2, -6});
        camera_ = cam->AddComponent<PlayerCamera>();
        camera_->distanceBasedOnVelocity = false;
        camera_->Follow(car_);  // no race here to hand it the player's racer
    }
    void TearDown() override { engine_.reset(); }

    GameObject* Box(const std::string& name, const Vec3& pos, const Vec3& size) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->AddComponent<BoxCollider>()->size = size;
        go->GetComponent<BoxCollider>()->Refresh();
        return go;
    }
    // A kinematic body, so that it stays exactly where it is put.
    GameObject* Body(const std::string& name, const Vec3& pos, const Vec3& size) {
        GameObject* go = Box(name, pos, size);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        return go;
    }
    // Another racer: a van-sized box body (2.2 m tall) with the race's statistics on it, tall enough
    // that the camera's place behind the player is inside it.
    GameObject* Racer(const Vec3& pos) {
        GameObject* go = Body("Racer", pos, {1.8f, 2.2f, 4.0f});
        go->AddComponent<Brumo::Statistics>();
        return go;
    }

    void Frames(int n) { engine_->RunFrames(n, 1.0 / 60.0); }
    Vec3 cameraPos() const { return camera_->transform()->position(); }
    Vec3 aim() const { return car_->transform()->position() + Vec3::up() * camera_->lookAtHeight; }
    float fromAim() const { return (cameraPos() - aim()).Magnitude(); }
    // True when the camera's sphere overlaps any collider but the ground's and the player's.
    bool insideSomething() const {
        for (Collider* c : Physics::OverlapSphere(cameraPos(), camera_->clipRadius))
            if (c->gameObject() != car_ && c->gameObject()->name != "Ground") return true;
        return false;
    }

    std::unique_ptr<Engine> engine_;
    GameObject* car_ = nullptr;
    PlayerCamera* camera_ = nullptr;
};

TEST_F(ChaseCameraScene, WithNothingInTheWaySitsAtTheChaseDistance) {
    Frames(120);
    const Vec3 p = cameraPos();
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.z, -camera_->distance, 0.05f);
    EXPECT_GT(p.y, 1.5f);  // up behind the car, not pulled down to it
    EXPECT_FALSE(insideSomething());
}

TEST_F(ChaseCameraScene, ARacerRightBehindNeverHasTheCameraInsideIt) {
    Frames(60);
    const float free = fromAim();
    // Bumper to bumper: the racer's box fills where the camera wants to be.
    GameObject* racer = Racer({0, 1.1f, -4.5f});
    ASSERT_TRUE(insideSomething()) << "the fixture: the chase place is inside the racer";
    for (int i = 0; i < 240; ++i) {
        Frames(1);
        ASSERT_FALSE(insideSomething()) << "frame " << i << ", camera at z " << cameraPos().z;
    }
    // Settled: up over the racer's roof, looking down past it, and still behind the player's own car
    // rather than over it; held there without jitter.
    const Vec3 held = cameraPos();
    EXPECT_GT(held.y, 2.2f + camera_->clipRadius);
    EXPECT_LT(held.z, -2.0f);
    Frames(1);
    EXPECT_LT((cameraPos() - held).Magnitude(), 1e-3f);
    // Once it is gone the camera eases back down and out, over many frames rather than in one jump.
    Destroy(racer);
    Frames(1);
    Vec3 last = cameraPos();
    for (int i = 0; i < 180; ++i) {
        Frames(1);
        ASSERT_LT((cameraPos() - last).Magnitude(), 0.25f) << "frame " << i;
        last = cameraPos();
    }
    EXPECT_NEAR(fromAim(), free, 0.05f);
}

TEST_F(ChaseCameraScene, KeepsOnTheCarsSideOfAWall) {
    // A barrier across the track 3 m behind the car, on the track's layer.
    GameObject* wall = Box("Wall", {0, 2, -3.0f}, {10, 4, 0.3f});
    wall->SetLayer(Layers::Ground);
    Frames(60);
    EXPECT_GT(cameraPos().z, -3.0f + 0.15f + camera_->clipRadius - 0.01f);  // its sphere clear of the face
    EXPECT_FALSE(insideSomething());
}

TEST_F(ChaseCameraScene, ThePlayersOwnBodyAndTriggersDoNotPullItIn) {
    Frames(60);
    const float free = fromAim();
    // A checkpoint-like trigger across the sight line, and a longer body on the player's own car.
    GameObject* gate = Box("Gate", {0, 2, -3.0f}, {10, 4, 0.3f});
    gate->GetComponent<BoxCollider>()->isTrigger = true;
    gate->GetComponent<BoxCollider>()->Refresh();
    car_->GetComponent<BoxCollider>()->size = {1.8f, 1.2f, 9.0f};
    car_->GetComponent<BoxCollider>()->Refresh();
    Frames(30);
    EXPECT_NEAR(fromAim(), free, 0.05f);
}

TEST(ChaseCamera, ComesInAtOnceAndEasesOutAtItsSpeed) {
    struct Case {
        const char* what;
        float held, reach, free, expectPlaced, expectHeld;
    };
    const float dt = 0.1f, speed = 3.0f;  // a step eases 30 % of the way
    const Case table[] = {
        {"clear, nothing held", -1, 6, 6, 6, -1},
        {"clear beyond the reach", -1, 6, 9, 6, -1},
        {"blocked: in at once", -1, 6, 2, 2, 2},
        {"blocked nearer than held: in at once", 4, 6, 1, 1, 1},
        {"way opens: out by 30 %", 2, 6, 6, 3.2f, 3.2f},
        {"obstacle moves off: out towards it", 2, 6, 4, 2.6f, 2.6f},
        {"back at the reach: released", 5.995f, 6, 6, 6, -1},
    };
    for (const Case& c : table) {
        float held = c.held;
        EXPECT_NEAR(PlayerCamera::HeldDistance(held, c.reach, c.free, speed, dt), c.expectPlaced, 1e-4f) << c.what;
        EXPECT_NEAR(held, c.expectHeld, 1e-4f) << c.what;
    }
}

}  // namespace
