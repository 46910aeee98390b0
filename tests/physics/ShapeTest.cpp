// Shapes from data: built-in ramps, meshes, terrain with its texture weights, scaled objects, bad input.
#include <cmath>

#include "PhysicsFixture.h"

// The ramp is scaled before Refresh, and no step runs before the rays, so the query has to see the
// scaled hull at once.
TEST_F(PhysicsTest, TheBuiltInRampMatchesTheRenderedWedge) {
    GameObject* ramp = GameObject::Create("Ramp");
    ramp->transform()->SetLocalScale({10, 2, 20});  // 2 m high over 20 m
    ramp->AddComponent<MeshCollider>()->mesh = "ramp";
    ramp->GetComponent<MeshCollider>()->Refresh();
    // The slope passes through the object's origin and climbs 2 / 20 = 0.1 m per metre of z, so z
    // = -9 gives -0.9 and z = 9 gives 0.9.
    struct Case {
        float z, height;
    } cases[] = {{-9.0f, -1.0f + 0.1f}, {0.0f, 0.0f}, {9.0f, 0.9f}};
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 5, c.z}, Vec3::down(), hit)) << c.z;
        EXPECT_NEAR(hit.point.y, c.height, 0.02f) << c.z;  // the hull's thin margin included
        // A surface rising along +Z has a normal leaning towards -Z, here by about 5.7 degrees, so
        // z is about -0.0995 at each sample.
        EXPECT_NEAR(hit.normal.z, -std::sin(std::atan2(2.0f, 20.0f)), 1e-3f);
    }
}

TEST_F(PhysicsTest, ATriangleMeshIsSolidAndBadIndicesAreReported) {
    GameObject* floor = GameObject::Create("Floor");
    auto* mesh = floor->AddComponent<MeshCollider>();
    // Both triangles are wound so that their edge cross product points up, towards the falling
    // crate.
    mesh->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
    GameObject* bad = GameObject::Create("Broken");
    // The capture starts before the bad mesh is set, so it catches the error whether it is logged
    // in SetMesh or during the step.
    LogCapture log;
    bad->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 7});
    Steps(1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Broken\""));
    GameObject* crate = Box("Crate", {0, 2, 0}, {1, 1, 1}, 3);
    Steps(100);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, TerrainHeightsAndTextureWeights) {
    GameObject* go = GameObject::Create("Terrain");
    // With a size of 100 this offset spans -50 to 50, which puts the middle height sample at the
    // world origin.
    go->transform()->SetPosition({-50, 0, -50});
    auto* terrain = go->AddComponent<TerrainCollider>();
    TerrainData& d = terrain->terrainData;
    d.heightmapResolution = 3;
    d.size = {100, 10, 100};
    d.heights = {0, 0, 0, 0, 0.5f, 0, 0, 0, 0};  // a peak of 5 m in the middle
    d.alphamapWidth = d.alphamapHeight = 2;
    d.alphamapLayers = 2;
    d.layers = {"grass", "sand"};
    // Weights run by layer, then column, then row: (1, 0, 1) reads index (0 * 2 + 1) * 2 + 1 = 3.
    // Swapping column and row would read 0.8 there instead of 1.
    d.alphamaps = {1, 0, 0, 1, 0.2f, 0.8f, 0.6f, 0.4f};
    terrain->Refresh();
    EXPECT_TRUE(d.valid());
    EXPECT_NEAR(terrain->SampleHeight({0, 0, 0}), 5.0f, 1e-4f);
    EXPECT_NEAR(terrain->SampleHeight({-25, 0, 0}), 2.5f, 1e-4f);
    EXPECT_FLOAT_EQ(d.GetAlphamap(1, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(d.GetAlphamap(0, 1, 1), 0.8f);
    EXPECT_FLOAT_EQ(d.GetAlphamap(5, 0, 0), 0.0f);  // outside the map
    EXPECT_EQ(TerrainCollider::activeTerrain(), terrain);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 20, 0}, Vec3::down(), hit));
    EXPECT_EQ(hit.collider, terrain);
    EXPECT_NEAR(hit.point.y, 5.0f, 1e-3f);
    // Inside a cell the surface is the field's two triangles, and SampleHeight agrees with it.
    for (Vec3 p : {Vec3{-40, 0, -40}, Vec3{-10, 0, -10}, Vec3{-30, 0, 20}, Vec3{12, 0, -33}}) {
        ASSERT_TRUE(Physics::Raycast(p + Vec3{0, 20, 0}, Vec3::down(), hit));
        EXPECT_NEAR(hit.point.y, terrain->SampleHeight(p), 1e-3f) << p.x << "," << p.z;
    }
    // This point is 0.8 of the way across its cell on both axes, and only the far corner is
    // raised. The two triangles give (0.8 + 0.8 - 1) * 5 = 3; bilinear blending would give 3.2 and
    // the other diagonal 4.
    EXPECT_NEAR(terrain->SampleHeight({-10, 0, -10}), 3.0f, 1e-4f);

    // A field whose arrays do not match its sizes is reported and left out, never read past its end.
    GameObject* bad = GameObject::Create("BadTerrain");
    LogCapture log;
    auto* broken = bad->AddComponent<TerrainCollider>();
    // A resolution of 4 needs 16 heights but three are given, so GetHeight(3, 3) would land on
    // index 15.
    broken->terrainData.heightmapResolution = 4;
    broken->terrainData.heights = {1, 2, 3};
    broken->Refresh();
    Steps(1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "BadTerrain"));
    EXPECT_FLOAT_EQ(broken->terrainData.GetHeight(3, 3), 0.0f);
}

TEST_F(PhysicsTest, ShapesFollowTheObjectsScale) {
    GameObject* slab = Box("Slab", {0, 0, 0}, {1, 1, 1});
    slab->transform()->SetLocalScale({4, 0.5f, 4});
    slab->GetComponent<BoxCollider>()->Refresh();
    RaycastHit hit;
    // The scaled half width is 2 m, so 1.9 hits and 2.1 misses; an unscaled box would end at 0.5.
    ASSERT_TRUE(Physics::Raycast({1.9f, 5, 0}, Vec3::down(), hit));
    EXPECT_NEAR(hit.point.y, 0.25f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast({2.1f, 5, 0}, Vec3::down(), hit));
    // Moving a static collider moves its shape.
    slab->transform()->SetPosition({10, 0, 0});
    // Refresh is not called after this move, so the step alone has to carry it to the shape.
    Steps(1);
    EXPECT_TRUE(Physics::Raycast({10, 5, 0}, Vec3::down(), hit));
    Vec3 lo, hi;
    slab->GetComponent<BoxCollider>()->GetWorldBounds(lo, hi);
    EXPECT_NEAR(lo.x, 8.0f, 1e-3f);
    EXPECT_NEAR(hi.y, 0.25f, 1e-3f);
}
