// Bodies: falling, resting, compound shapes, forces, teleports, activation at run time, determinism.
#include <algorithm>
#include <cmath>

#include "PhysicsFixture.h"

// The ground's top is at y = 0, so a 1 m box rests with its centre at 0.5. The fall of 4.5 m takes
// just under 1 s of the 3 s simulated, and the rest is time to settle.
TEST_F(PhysicsTest, ABoxFallsAndComesToRestOnTheGround) {
    Ground();
    GameObject* box = Box("Crate", {0, 5, 0}, {1, 1, 1}, 10);
    Steps(150);
    Vec3 p = box->transform()->position();
    EXPECT_NEAR(p.y, 0.5f, 0.03f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_LT(box->GetComponent<Rigidbody>()->velocity().Magnitude(), 0.05f);
}

TEST_F(PhysicsTest, CollidersOnChildrenMakeOneBodyAndContactsNameTheRightChild) {
    std::vector<std::string> log;
    Ground();
    // A dumbbell: two child boxes 3 m apart under one body; each end drops into a trigger of its own.
    GameObject* bell = GameObject::Create("Bell");
    bell->transform()->SetPosition({0, 4, 0});
    auto* rb = bell->AddComponent<Rigidbody>();
    // A mass of 0 adds no Rigidbody, so each part brings only a collider and belongs to the body
    // on the parent. The positions are world positions, hence y = 4 here as well.
    Box("Left", {-1.5f, 4, 0}, {1, 1, 1}, 0, bell->transform());
    Box("Right", {1.5f, 4, 0}, {1, 1, 1}, 0, bell->transform());
    Box("Bar", {0, 4, 0}, {1.6f, 0.2f, 0.2f}, 0, bell->transform());
    // Each gate is 1.2 m wide around x = -1.5 or 1.5, so it starts 0.9 m from the middle. The bar
    // reaches only 0.8 m to either side and passes between them, which is why neither gate may
    // name it.
    Listen(Trigger("GateL", {-1.5f, 2, 0}, {1.2f, 0.5f, 1.2f}), log);
    Listen(Trigger("GateR", {1.5f, 2, 0}, {1.2f, 0.5f, 1.2f}), log);
    Steps(120);
    EXPECT_EQ(std::count(log.begin(), log.end(), "GateL.TriggerEnter(Left)"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "GateR.TriggerEnter(Right)"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "GateL.TriggerEnter(Right)"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "GateL.TriggerEnter(Bar)"), 0);
    // It rests level on both ends, as one body.
    EXPECT_NEAR(bell->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(Quat::Angle(bell->transform()->rotation(), Quat::identity()), 0.0f, 1.0f);
    // The parts mirror each other about x = 0, so a centre of mass off that line would mean that
    // one of them was left out or counted wrongly.
    EXPECT_NEAR(rb->centerOfMass().x, 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, ABodyAddedOrRemovedAtRunTimeTakesItsCollidersAlong) {
    Ground();
    GameObject* crate = Box("Crate", {0, 3, 0}, {1, 1, 1});  // static: hangs in the air
    Steps(20);
    EXPECT_NEAR(crate->transform()->position().y, 3.0f, 1e-5f);
    auto* rb = crate->AddComponent<Rigidbody>();
    Steps(100);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.03f);
    EXPECT_EQ(crate->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
    // Without its body the collider is static again, where the body left it.
    engine().Destroy(rb);
    Steps(1);
    // Nothing holds the crate up here, so staying at 5 through 30 steps shows that no body drives
    // it any more.
    crate->transform()->SetPosition({0, 5, 0});
    Steps(30);
    EXPECT_NEAR(crate->transform()->position().y, 5.0f, 1e-5f);
    EXPECT_EQ(crate->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    RaycastHit hit;
    // The ray must find the collider where the transform was moved to: the centre at 5 plus half a
    // metre puts the top face at 5.5.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vec3::down(), hit));
    EXPECT_EQ(hit.gameObject, crate);
    EXPECT_NEAR(hit.point.y, 5.5f, 1e-3f);
}

TEST_F(PhysicsTest, TeleportingABodyKeepsItsVelocityAndSwitchingItOffStopsIt) {
    // There is no ground and no gravity in this scene, so the velocity set below is the only thing
    // that moves the ball.
    GameObject* ball = GameObject::Create("Ball");
    ball->AddComponent<SphereCollider>();
    auto* rb = ball->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity({3, 0, 0});
    Steps(50);  // 1 s
    EXPECT_NEAR(ball->transform()->position().x, 3.0f, 1e-3f);
    // One more second at 3 m/s from -10 ends at -7. A teleport taken for motion would show up as a
    // changed velocity.
    ball->transform()->SetPosition({-10, 0, 0});
    Steps(50);
    EXPECT_NEAR(ball->transform()->position().x, -7.0f, 1e-3f);
    EXPECT_NEAR(rb->velocity().x, 3.0f, 1e-4f);
    ball->SetActive(false);
    float x = ball->transform()->position().x;
    Steps(50);
    // The comparison is exact on purpose: a body that is switched off must not write to its
    // transform at all.
    EXPECT_EQ(ball->transform()->position().x, x);
}

TEST_F(PhysicsTest, ForcesInEveryModeAndFrozenAxes) {
    // Force and Acceleration act for the length of the step, while Impulse and VelocityChange act
    // at once. Only Force and Impulse are divided by the mass. That gives 0.1, 0.2, 5 and 10 m/s.
    struct Case {
        ForceMode mode;
        float expectedVelocity;  // after one 0.02 s step of a force of 10 on a 2 kg body
    } cases[] = {
        {ForceMode::Force, 10.0f / 2 * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        // Each mode starts in a new engine, so no speed carries over from the case before. Objects
        // have to be fetched again after this line, as the old engine is gone.
        engine_ = std::make_unique<Engine>();
        GameObject* go = Box("Puck", {0, 0, 0}, {1, 1, 1}, 2);
        auto* rb = go->GetComponent<Rigidbody>();
        rb->useGravity = false;
        rb->AddForce({10, 0, 0}, c.mode);
        Steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expectedVelocity, 1e-4f) << static_cast<int>(c.mode);
    }
    engine_ = std::make_unique<Engine>();
    GameObject* go = Box("Wheel", {0, 0, 0}, {1, 1, 1}, 2);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->constraints.freezeRotationX = rb->constraints.freezeRotationY = true;
    rb->constraints.freezePositionY = true;
    // Torque and push go along all three axes, so only the frozen axes can account for the zeros
    // below, and the free ones must still move.
    rb->AddTorque({5, 5, 5}, ForceMode::Impulse);
    rb->AddForce({1, 1, 1}, ForceMode::Impulse);
    Steps(10);
    Vec3 w = rb->localAngularVelocity();
    EXPECT_NEAR(w.x, 0.0f, 1e-5f);
    EXPECT_NEAR(w.y, 0.0f, 1e-5f);
    EXPECT_GT(std::fabs(w.z), 0.1f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-6f);
    EXPECT_GT(rb->velocity().x, 0.1f);
    // The angular speed cap.
    rb->maxAngularVelocity = 2.0f;
    // The impulse is far larger than the cap needs, and the small margin in the check is for
    // rounding.
    rb->AddTorque({0, 0, 500}, ForceMode::Impulse);
    Steps(1);
    EXPECT_LE(rb->angularVelocity().Magnitude(), 2.0f + 1e-4f);
}

TEST_F(PhysicsTest, ValuesThatAreNotFiniteAreRefusedInsteadOfPoisoningTheWorld) {
    Ground();
    GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 5);
    auto* rb = crate->GetComponent<Rigidbody>();
    // The capture has to exist before the calls below, since it is their warnings it must hold.
    LogCapture log;
    rb->AddForce({NAN, 0, 0});
    rb->SetVelocity({0, INFINITY, 0});
    // The crate already stands at its resting height, so a refused call leaves it there and an
    // accepted one would show in the position.
    rb->SetPosition({NAN, NAN, NAN});
    Steps(20);
    Vec3 p = crate->transform()->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_NEAR(p.y, 0.5f, 0.02f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not finite"));
}

TEST_F(PhysicsTest, TheSameScenePlaysOutTheSameEveryTime) {
    // Builds the whole scene again in a new engine and returns the final positions as plain
    // numbers, so the result does not depend on objects of an engine that the next run replaces.
    auto run = [this] {
        engine_ = std::make_unique<Engine>();
        Ground();
        std::vector<GameObject*> boxes;
        // The boxes start 1.1 m apart in height, so they do not overlap, and their x cycles
        // through 0, 0.3 and 0.6. They land off centre with masses from 1 to 12, which gives many
        // contacts whose order could matter.
        for (int i = 0; i < 12; ++i)
            boxes.push_back(Box("B" + std::to_string(i), {0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i), 0},
                                {1, 1, 1}, 1.0f + static_cast<float>(i)));
        Steps(200);
        std::vector<float> out;
        for (GameObject* b : boxes) {
            Vec3 p = b->transform()->position();
            out.insert(out.end(), {p.x, p.y, p.z});
        }
        return out;
    };
    // No tolerance: a tiny difference in one coordinate is already a failure.
    EXPECT_TRUE(run() == run());
}

// Bodies and queries find the world of the engine that is current. Engines made one after another often
// reuse the same address; the new one must get a world of its own, not the one that went away.
TEST_F(PhysicsTest, EveryNewEngineGetsAWorldOfItsOwn) {
    for (int bodies = 1; bodies <= 3; ++bodies) {
        // The old engine goes first. A plain assignment would build the new one while the old one
        // is still alive, and the two could not share an address.
        engine_.reset();
        engine_ = std::make_unique<Engine>();
        // Find only looks and does not create a world, so a new engine has none until a collider
        // or body needs it.
        EXPECT_EQ(PhysicsWorld::Find(), nullptr) << "engine " << bodies;
        Ground();
        for (int i = 0; i < bodies; ++i) Box("Crate", {2.0f * static_cast<float>(i), 1, 0}, {1, 1, 1}, 10);
        Steps(2);
        ASSERT_NE(PhysicsWorld::Find(), nullptr);
        EXPECT_EQ(PhysicsWorld::Find(), &PhysicsWorld::Get());
        // The ground has no Rigidbody and is not counted. The number differs in each round, so a
        // world left over from the last one would give the wrong count.
        EXPECT_EQ(PhysicsWorld::Get().stats().bodies, bodies) << "engine " << bodies;
    }
}
