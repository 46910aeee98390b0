// Ray casts and other queries: what they hit and what they skip.
#include "PhysicsFixture.h"

class QueryTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Ground();
        // A car-like body at x = 0: root with the body, a child collider for the cabin.
        car = GameObject::Create("Car");
        car->transform()->SetPosition({0, 1, 0});
        rb = car->AddComponent<Rigidbody>();
        rb->useGravity = false;
        cabin = Box("Cabin", {0, 1.5f, 0}, {1, 0.5f, 1}, 0, car->transform());
        Box("Chassis", {0, 1, 0}, {2, 0.4f, 4}, 0, car->transform());
        gate = Trigger("Gate", {5, 1, 0}, {1, 4, 4});
        water = Box("Water", {10, 1, 0}, {1, 4, 4});
        water->SetLayer(Layers::Water);
    }
    GameObject *car = nullptr, *cabin = nullptr, *gate = nullptr, *water = nullptr;
    Rigidbody* rb = nullptr;
};

TEST_F(QueryTest, AHitNamesTheChildItsRootAndTheBody) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vec3::down(), hit));
    EXPECT_EQ(hit.gameObject, cabin);
    EXPECT_EQ(hit.collider, cabin->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.root, car);
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_EQ(hit.transform, car->transform());
    EXPECT_NEAR(hit.point.y, 1.75f, 0.02f);
    EXPECT_NEAR(hit.distance, 3.25f, 0.02f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
}

TEST_F(QueryTest, TheCasterCanSkipItsOwnBody) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vec3::down(), hit, 100, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::UseGlobal, rb));
    EXPECT_EQ(hit.gameObject->name, "Ground");
    EXPECT_NEAR(hit.distance, 5.0f, 0.02f);
    EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST_F(QueryTest, TriggersAreHitOnlyWhenAskedFor) {
    struct Case {
        QueryTriggerInteraction mode;
        bool global;
        const char* expected;
    } cases[] = {
        {QueryTriggerInteraction::Collide, false, "Gate"},
        {QueryTriggerInteraction::Ignore, true, "Water"},
        {QueryTriggerInteraction::UseGlobal, true, "Gate"},
        {QueryTriggerInteraction::UseGlobal, false, "Water"},
    };
    for (const Case& c : cases) {
        Physics::SetQueriesHitTriggers(c.global);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({3, 1, 0}, Vec3::right(), hit, 100, Layers::All, c.mode));
        EXPECT_EQ(hit.gameObject->name, c.expected) << static_cast<int>(c.mode) << " global " << c.global;
    }
}

TEST_F(QueryTest, TheLayerMaskSkipsOtherLayers) {
    RaycastHit hit;
    uint32_t noWater = Layers::All & ~Layers::Mask(Layers::Water);
    EXPECT_FALSE(Physics::Raycast({7, 1, 0}, Vec3::right(), hit, 100, noWater));
    EXPECT_TRUE(Physics::Raycast({7, 1, 0}, Vec3::right(), hit, 100, Layers::Mask(Layers::Water)));
    EXPECT_EQ(hit.gameObject, water);
    // "Ignore Raycast" is outside the default mask.
    water->SetLayer(Layers::IgnoreRaycast);
    EXPECT_FALSE(Physics::Raycast({7, 1, 0}, Vec3::right(), hit));
    // Too short a ray misses.
    water->SetLayer(Layers::Default);
    EXPECT_FALSE(Physics::Raycast({7, 1, 0}, Vec3::right(), hit, 2.0f));
    EXPECT_TRUE(Physics::Raycast({7, 1, 0}, Vec3::right(), hit, 2.6f));
}

TEST_F(QueryTest, RaycastAllIsSortedAndSphereCastTouchesEarlier) {
    auto hits = Physics::RaycastAll({-5, 1, 0}, Vec3::right(), 30, Layers::All, QueryTriggerInteraction::Collide);
    std::vector<std::string> names;
    for (auto& h : hits) names.push_back(h.gameObject->name);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "Chassis");
    EXPECT_EQ(names.back(), "Water");
    for (size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);

    RaycastHit ray, sphere;
    ASSERT_TRUE(Physics::Raycast({0, 8, 6}, Vec3::down(), ray));
    ASSERT_TRUE(Physics::SphereCast({0, 8, 6}, 0.5f, Vec3::down(), sphere));
    EXPECT_NEAR(ray.distance, 8.0f, 0.02f);
    EXPECT_NEAR(sphere.distance, 7.5f, 0.05f);

    auto near = Physics::OverlapSphere({0, 1, 0}, 0.2f);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0]->gameObject()->name, "Chassis");
}

TEST_F(QueryTest, CollidersSwitchedOffAreNotHit) {
    RaycastHit hit;
    gate->SetActive(false);
    ASSERT_TRUE(Physics::Raycast({3, 1, 0}, Vec3::right(), hit, 100, Layers::All, QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.gameObject, water);
    gate->SetActive(true);
    ASSERT_TRUE(Physics::Raycast({3, 1, 0}, Vec3::right(), hit, 100, Layers::All, QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.gameObject, gate);
}
