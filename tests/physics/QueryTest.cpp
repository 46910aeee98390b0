// Ray casts and other queries: what they hit and what they skip.
#include "PhysicsFixture.h"
#include "platform/core/Random.h"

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

// Short rays that ignore triggers are answered from grids, not from Bullet's broadphase tree (RaycastAll
// still walks the tree): the two must find the same closest hit, for bodies that have
// moved, been teleported between steps or just joined, and RayNearBody must never say "no body" for a ray
// that hits one.
TEST_F(QueryTest, ShortRaysAnswerAsTheBroadphaseTreeDoes) {
    Random rng;
    rng.Seed(7);
    std::vector<Rigidbody*> bodies{rb};
    for (int i = 0; i < 40; ++i) {
        GameObject* wall = Box("Wall" + std::to_string(i), {rng.Range(-30.f, 30.f), 1, rng.Range(-30.f, 30.f)},
                               {rng.Range(0.2f, 6.f), 2, rng.Range(0.2f, 6.f)});
        wall->transform()->SetRotation(Quat::Euler(0, rng.Range(0.f, 90.f), 0));
    }
    for (int i = 0; i < 12; ++i) {
        GameObject* b = Box("Body" + std::to_string(i), {rng.Range(-25.f, 25.f), 3, rng.Range(-25.f, 25.f)},
                            {1.8f, 1, 4}, 800);
        b->GetComponent<Rigidbody>()->SetVelocity({rng.Range(-8.f, 8.f), 0, rng.Range(-8.f, 8.f)});
        bodies.push_back(b->GetComponent<Rigidbody>());
    }
    auto compare = [&](const char* when) {
        for (int i = 0; i < 400; ++i) {
            Vec3 o{rng.Range(-32.f, 32.f), rng.Range(0.2f, 3.f), rng.Range(-32.f, 32.f)};
            Vec3 d{rng.Range(-1.f, 1.f), rng.Range(-0.2f, 0.2f), rng.Range(-1.f, 1.f)};
            float len = rng.Range(1.f, 20.f);
            const Rigidbody* ignore = i % 3 == 0 ? bodies[static_cast<size_t>(i) % bodies.size()] : nullptr;
            RaycastHit hit;
            bool got = Physics::Raycast(o, d, hit, len, Layers::All, QueryTriggerInteraction::Ignore, ignore);
            auto all = Physics::RaycastAll(o, d, len, Layers::All, QueryTriggerInteraction::Ignore, ignore);
            ASSERT_EQ(got, !all.empty()) << when << " ray " << i;
            if (!got) continue;
            // Of colliders hit at exactly the same distance (coplanar faces of overlapping walls) either
            // may be named; the distance is the same.
            EXPECT_EQ(hit.distance, all.front().distance) << when << " ray " << i;
            bool among = false;
            for (const RaycastHit& h : all) among = among || (h.collider == hit.collider && h.distance == hit.distance);
            EXPECT_TRUE(among) << when << " ray " << i << ": " << hit.gameObject->name;
            if (hit.rigidbody) {
                EXPECT_TRUE(Physics::RayNearBody(o, d, len, ignore)) << when << " ray " << i;
            }
        }
    };
    compare("at rest");
    Steps(20);
    compare("moving");
    RaycastHit hit;
    bodies[3]->SetPosition({-20, 1.5f, 20});  // between steps: the grid must notice
    ASSERT_TRUE(Physics::Raycast({-20, 1.5f, 16}, Vec3::forward(), hit, 10, Layers::All, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.rigidbody, bodies[3]);
    compare("teleported");
    GameObject* late = Box("Late", {20, 1, -20}, {2, 2, 2}, 500);
    bodies.push_back(late->GetComponent<Rigidbody>());
    compare("joined");
    ASSERT_TRUE(Physics::Raycast({20, 1, -25}, Vec3::forward(), hit, 10, Layers::All, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.rigidbody, bodies.back());
}

// Ray queries ask the current engine for its world, whose lookups are kept; an engine made after another
// one is gone (often at the same address) must answer from its own world, and so must each of two
// engines in turn.
TEST(QueryWorldTest, EachEngineAnswersFromItsOwnWorld) {
    auto wall = [](float x) {
        GameObject* go = GameObject::Create("Wall");
        go->transform()->SetPosition({x, 1, 0});
        go->AddComponent<BoxCollider>()->size = {1, 2, 4};
        go->GetComponent<BoxCollider>()->Refresh();
    };
    RaycastHit hit;
    for (float x : {4.0f, 9.0f}) {
        auto engine = std::make_unique<Engine>();
        wall(x);
        ASSERT_TRUE(Physics::Raycast({0, 1, 0}, Vec3::right(), hit, 20));
        EXPECT_FLOAT_EQ(hit.distance, x - 0.5f);
        EXPECT_FALSE(Physics::RayNearBody({0, 1, 0}, Vec3::right(), 20, nullptr));
    }
    auto first = std::make_unique<Engine>();
    wall(3.0f);
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, Vec3::right(), hit, 20));
    EXPECT_FLOAT_EQ(hit.distance, 2.5f);
    auto second = std::make_unique<Engine>();  // current now
    wall(6.0f);
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, Vec3::right(), hit, 20));
    EXPECT_FLOAT_EQ(hit.distance, 5.5f);
    second.reset();
    first.reset();
}

// A static triangle mesh answers short rays from a grid of its triangles; RaycastAll still walks Bullet's
// tree of the mesh. The two must agree to the bit: the same distance, point and normal, also where a ray
// runs through an edge or a corner that several triangles share (a tie in distance, which the triangle
// Bullet's walk reaches first wins), on a mesh at the origin and on one moved, turned and tilted.
TEST(MeshRayTest, ShortRaysOnAMeshAnswerAsBulletsOwnTestDoes) {
    Engine engine;
    // A 7 x 7 field of corners a metre apart with uneven heights: ridges and valleys meet at shared edges
    // and corners. The quads are split both ways, and one triangle lies twice (its corners listed anew).
    std::vector<Vec3> verts;
    std::vector<int> tris;
    constexpr int n = 7;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) verts.push_back({i - 3.0f, static_cast<float>((i * 7 + j * 3) % 5) * 0.25f, j - 3.0f});
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            int a = i * n + j, b = a + 1, c = a + n, d = c + 1;
            if ((i + j) % 2) tris.insert(tris.end(), {a, b, d, a, d, c});
            else tris.insert(tris.end(), {a, b, c, b, d, c});
        }
    tris.insert(tris.end(), {tris[12 * 3 + 1], tris[12 * 3 + 2], tris[12 * 3]});
    struct Placement {
        Vec3 position;
        Quat rotation;
    } placements[] = {{{0, 0, 0}, Quat::identity()}, {{20, 0.5f, -7}, Quat::Euler(5, 30, 0)}};
    std::vector<Transform*> meshes;
    for (const Placement& p : placements) {
        GameObject* go = GameObject::Create("Mesh");
        go->transform()->SetPosition(p.position);
        go->transform()->SetRotation(p.rotation);
        go->AddComponent<MeshCollider>()->SetMesh(verts, tris);
        go->GetComponent<MeshCollider>()->Refresh();
        meshes.push_back(go->transform());
    }

    int hits = 0;
    auto compare = [&](const Vec3& o, const Vec3& d, float len, const std::string& what) {
        RaycastHit hit;
        bool got = Physics::Raycast(o, d, hit, len, Layers::All, QueryTriggerInteraction::Ignore);
        auto all = Physics::RaycastAll(o, d, len, Layers::All, QueryTriggerInteraction::Ignore);
        ASSERT_EQ(got, !all.empty()) << what;
        if (!got) return;
        ++hits;
        const RaycastHit& first = all.front();
        EXPECT_EQ(hit.collider, first.collider) << what;
        EXPECT_EQ(hit.distance, first.distance) << what;
        EXPECT_TRUE(hit.point.x == first.point.x && hit.point.y == first.point.y && hit.point.z == first.point.z)
            << what;
        EXPECT_TRUE(hit.normal.x == first.normal.x && hit.normal.y == first.normal.y && hit.normal.z == first.normal.z)
            << what << ": normal " << hit.normal.x << " " << hit.normal.y << " " << hit.normal.z << " against "
            << first.normal.x << " " << first.normal.y << " " << first.normal.z;
    };
    Random rng;
    rng.Seed(11);
    auto scatter = [&](Transform* t, int count) {
        for (int k = 0; k < count; ++k) {
            Vec3 local{rng.Range(-3.5f, 3.5f), rng.Range(-0.5f, 2.0f), rng.Range(-3.5f, 3.5f)};
            Vec3 d{rng.Range(-1.f, 1.f), rng.Range(-1.f, 0.3f), rng.Range(-1.f, 1.f)};
            compare(t->TransformPoint(local), d, rng.Range(0.3f, 8.0f), "ray " + std::to_string(k));
        }
    };
    for (Transform* t : meshes) {
        const Vec3 up = t->up();
        // Straight down and up through every corner and the middle of every edge; then from the corner
        // itself (a hit at distance 0).
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                Vec3 v = verts[static_cast<size_t>(i * n + j)];
                std::vector<Vec3> points{v};
                if (i + 1 < n) points.push_back((v + verts[static_cast<size_t>((i + 1) * n + j)]) * 0.5f);
                if (j + 1 < n) points.push_back((v + verts[static_cast<size_t>(i * n + j + 1)]) * 0.5f);
                if (i + 1 < n && j + 1 < n) points.push_back((v + verts[static_cast<size_t>((i + 1) * n + j + 1)]) * 0.5f);
                for (const Vec3& local : points) {
                    Vec3 p = t->TransformPoint(local);
                    std::string where = "at " + std::to_string(local.x) + "," + std::to_string(local.z);
                    compare(p + up * 1.5f, -up, 3.0f, "down " + where);
                    compare(p - up * 1.5f, up, 3.0f, "up " + where);
                    compare(p, -up, 1.0f, "from the surface " + where);
                    compare(p + Vec3{0, 2, 0}, Vec3::down(), 4.0f, "world down " + where);
                }
            }
        // Short rays every which way over and under the mesh, some long enough to cross many squares.
        scatter(t, 600);
    }
    // Moved by code after its grid was built: the grid lives in the mesh's frame.
    meshes[0]->SetPosition({-30, 1, 12});
    meshes[0]->SetRotation(Quat::Euler(3, -70, 0));
    Physics::SyncTransforms();
    scatter(meshes[0], 300);
    // Bullet's triangle test lets a ray through up to a few millimetres outside a big triangle's edge,
    // where its walk has already turned the ray away at the leaf's box: the grid must not find more.
    GameObject* plate = GameObject::Create("Plate");
    plate->transform()->SetPosition({100, 0, 0});
    plate->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {50, 0, 0}, {0, 0, 50}}, {0, 1, 2});
    plate->GetComponent<MeshCollider>()->Refresh();
    for (float outside : {0.0f, 0.0005f, 0.001f, 0.002f, 0.003f, 0.004f, 0.0045f, 0.006f})
        for (float along : {0.5f, 10.0f, 25.0f, 40.0f}) {
            std::string what = std::to_string(outside) + " m outside, " + std::to_string(along) + " m along";
            compare({100 + along, 1, -outside}, Vec3::down(), 2.0f, "plate, z edge " + what);
            compare({100 - outside, 1, along}, Vec3::down(), 2.0f, "plate, x edge " + what);
        }
    EXPECT_GT(hits, 500);  // the fixture does reach the mesh
}
