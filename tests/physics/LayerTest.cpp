// The layer collision matrix, including a racer moved between layers while it is touching something.
#include "PhysicsFixture.h"

TEST_F(PhysicsTest, TheDefaultMatrixKeepsIgnoreCollisionOffCarsButOnTheGround) {
    // Each pair is listed once and asked for in both orders below, because the matrix must be
    // symmetric. The getter tells whether a pair is ignored, hence the negated flag.
    struct Case {
        int a, b;
        bool collide;
    } cases[] = {
        {Layers::Default, Layers::Default, true},
        {Layers::IgnoreCollision, Layers::Default, false},
        {Layers::IgnoreCollision, Layers::IgnoreCollision, false},
        {Layers::IgnoreCollision, Layers::Ground, true},
        {Layers::IgnoreCollision, Layers::Water, true},
        {Layers::Ground, Layers::Default, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(c.a, c.b), !c.collide) << c.a << " / " << c.b;
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(c.b, c.a), !c.collide) << c.b << " / " << c.a;
    }
}

TEST_F(PhysicsTest, MovingARestingBodyToIgnoreCollisionDropsItThroughAtOnce) {
    GameObject* ground = Ground();
    ground->SetLayer(Layers::Ground);
    // Its top is at y = 1, so the racer rests at 1.5 until the layer change takes the block away
    // from under it.
    GameObject* lower = Box("Lower", {0, 0.5f, 0}, {2, 1, 2});  // a static block on "Default"
    GameObject* racer = Box("Racer", {0, 1.5f, 0}, {1, 1, 1}, 10);
    Steps(30);
    ASSERT_NEAR(racer->transform()->position().y, 1.5f, 0.05f);
    // The contact with the block already exists at this point. Changing the layer must end it, not
    // merely prevent new ones.
    racer->SetLayer(Layers::IgnoreCollision);
    Steps(1);
    // One step of gravity adds about 0.2 m/s, so this bound holds only if the block stops carrying
    // the racer in that very step.
    EXPECT_LT(racer->GetComponent<Rigidbody>()->velocity().y, -0.1f);  // already falling in the next step
    Steps(60);
    EXPECT_NEAR(racer->transform()->position().y, 0.5f, 0.05f);  // through the block, onto the ground
    (void)lower;
}

TEST_F(PhysicsTest, IgnoringALayerPairAtRunTimeTakesEffectAtOnce) {
    Ground()->SetLayer(Layers::Ground);
    GameObject* racer = Box("Racer", {0, 0.5f, 0}, {1, 1, 1}, 10);
    racer->SetLayer(9);
    Steps(20);
    ASSERT_NEAR(racer->transform()->position().y, 0.5f, 0.05f);
    Physics::IgnoreLayerCollision(9, Layers::Ground);
    Steps(30);
    // Free fall for 0.6 s is roughly 1.8 m, which takes the racer from 0.5 to about -1.3.
    EXPECT_LT(racer->transform()->position().y, -1.0f);
    Physics::IgnoreLayerCollision(9, Layers::Ground, false);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, Layers::Ground));
}

TEST_F(PhysicsTest, TwoCollidersToldToIgnoreEachOtherPassThrough) {
    Ground();
    GameObject* ghost = Box("Ghost", {0, 3, 0}, {1, 1, 1}, 1);
    GameObject* block = Box("Block", {0, 1, 0}, {3, 0.5f, 3});
    // This names two colliders, not layers, so it must not change how the block treats other
    // objects.
    Physics::IgnoreCollision(ghost->GetComponent<BoxCollider>(), block->GetComponent<BoxCollider>());
    Steps(100);
    EXPECT_NEAR(ghost->transform()->position().y, 0.5f, 0.03f);  // through the block, onto the ground
    GameObject* other = Box("Other", {5, 3, 0}, {1, 1, 1}, 1);
    // It is dropped on the same block, whose top is at 1.25, so it comes to rest at about 1.75.
    // Falling through would leave it at ground level.
    other->transform()->SetPosition({0, 4, 0});
    Steps(100);
    EXPECT_GT(other->transform()->position().y, 1.2f);  // everyone else still stands on the block
}
