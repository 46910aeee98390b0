// Which surface a wheel takes: physics materials by name, terrain layers by the dominant weight.
#include <gtest/gtest.h>

#include "platform/physics/Collider.h"
#include "vehicles/SurfaceManager.h"

using Brumo::SurfaceManager;

namespace {

SurfaceManager::PhysicMaterialSurface Material(const char* name, const char* material, bool offRoad, bool penalty,
                                               const char* particle = "") {
    SurfaceManager::PhysicMaterialSurface s;
    s.surfaceName = name;
    s.physicMaterial = material;
    s.surfaceType = offRoad ? SurfaceManager::SurfaceType::OffRoad : SurfaceManager::SurfaceType::OnRoad;
    s.isPenaltySurface = penalty;
    s.allowSkidmark = !offRoad;
    s.skidParticle = particle;
    return s;
}

TEST(SurfaceChoice, ByMaterialNameAndTerrainLayerInListOrder) {
    SurfaceManager sm;
    // Two entries share the material name "Grass" but differ in penalty flag and particle, so the
    // result shows which of them won.
    sm.physicMaterialSurface = {Material("Tarmac", "Tarmac", false, false, "Effects/TyreSmoke"),
                                Material("Grass", "Grass", true, true, "Effects/GrassDust"),
                                Material("Wet grass", "Grass", true, false, "")};
    // Off-road and penalised, yet allowed to leave skidmarks: a mix that Material() can't produce,
    // because it ties allowSkidmark to !offRoad.
    SurfaceManager::TerrainSurface sand;
    sand.texture = "Sand";
    sand.surfaceType = SurfaceManager::SurfaceType::OffRoad;
    sand.isPenaltySurface = true;
    sand.allowSkidmark = true;
    sand.skidParticle = "Effects/SandDust";
    sm.terrainSurfaceTypes = {sand};

    SurfaceManager::Choice none;
    struct Case {
        const char* material;
        const char* texture;
        bool matched, offRoad, penalty;
        const char* particle;
        const char* what;
    } cases[] = {
        {"Tarmac", "", true, false, false, "Effects/TyreSmoke", "a material by its name"},
        {"Tarmac (Instance)", "", true, false, false, "Effects/TyreSmoke", "a per-collider copy of the material"},
        {"Grass", "", true, true, false, "", "later matches override earlier ones"},
        {"", "Sand", true, true, true, "Effects/SandDust", "a terrain layer"},
        {"Tarmac", "Sand", true, true, true, "Effects/SandDust", "terrain surfaces come after materials"},
        {"Concrete", "", false, false, false, "", "an unknown material matches nothing"},
        {"", "", false, false, false, "", "no contact names nothing"},
        {"Tarmac (Instance) (Instance)", "", false, false, false, "", "only one suffix is taken off"},
    };
    for (const Case& c : cases) {
        // Each case starts from the untouched `none`, so an expected false or empty field can't be
        // left over from the case before. For "Grass" both grass entries match in turn, and the
        // second one replaces the penalty flag with false and the particle with "".
        SurfaceManager::Choice got = sm.Resolve(c.material, c.texture, none);
        EXPECT_EQ(got.matched, c.matched) << c.what;
        EXPECT_EQ(got.offRoad, c.offRoad) << c.what;
        EXPECT_EQ(got.isPenaltySurface, c.penalty) << c.what;
        EXPECT_EQ(got.skidParticle, c.particle) << c.what;
    }
    // Nothing matching keeps what the wheel had.
    SurfaceManager::Choice onGrass = sm.Resolve("Grass", "", none);
    // The third argument is the fallback: "Concrete" matches no entry, so the off-road flag from
    // the earlier grass choice comes back.
    EXPECT_TRUE(sm.Resolve("Concrete", "", onGrass).offRoad);
}

TEST(SurfaceChoice, DominantLayerIsClampedToTheWeightMap) {
    // 4 x 2 cells over a 40 x 20 m terrain whose corner is at (100, 50); layers: road, sand, grass.
    TerrainData d;
    d.heightmapResolution = 2;
    d.heights = {0, 0, 0, 0};
    d.size = {40, 1, 20};
    // Each cell covers 10 x 10 m. Weights are stored layer by layer within a cell, then along x,
    // then along z, so layer l of cell (x, z) sits at (z * 4 + x) * 3 + l. Sand in cell (3, 0) is
    // index 10, one half of the tie.
    d.alphamapWidth = 4;
    d.alphamapHeight = 2;
    d.alphamapLayers = 3;
    d.layers = {"Road", "Sand", "Grass"};
    // Row z = 0: road, sand, grass, a tie of sand and grass; row z = 1: grass, all zero, road, sand.
    d.alphamaps = {1, 0, 0,  0, 1, 0,  0, 0, 1,  0, .5f, .5f,
                   0, .2f, .8f,  0, 0, 0,  .6f, .4f, 0,  0, .9f, .1f};
    // Proves the data is accepted before it is damaged below, so the -1 for `broken` can only come
    // from the weight that was removed.
    ASSERT_TRUE(d.valid());
    struct Case {
        float x, z;
        int layer;
        const char* what;
    } cases[] = {
        {101, 51, 0, "first cell"},
        {115, 55, 1, "second cell"},
        {125, 59.9f, 2, "third cell"},
        {135, 55, 1, "a tie takes the first layer"},
        {105, 65, 2, "second row"},
        {115, 65, 0, "all weights zero: layer 0"},
        {140, 70, 1, "exactly at the far corner reads the last cell"},
        {500, 500, 1, "far beyond the far edge reads the edge cell"},
        {-500, -500, 0, "before the near edge reads the first cell"},
        {135, 49, 1, "before the near edge in z only"},
    };
    // Positions are in world space and the terrain corner is passed separately. For (135, 49) the
    // offset is (35, -1): column 3, and a row clamped up to 0, which lands on the tie and gives
    // sand, layer 1.
    for (const Case& c : cases) EXPECT_EQ(SurfaceManager::DominantLayer(d, 100, 50, c.x, c.z), c.layer) << c.what;

    TerrainData empty;
    // -1 means there is no layer to read, which differs from layer 0, the answer for a cell whose
    // weights are all zero.
    EXPECT_EQ(SurfaceManager::DominantLayer(empty, 0, 0, 1, 1), -1);
    TerrainData broken = d;
    broken.alphamaps.pop_back();  // does not match its sizes: never read
    EXPECT_EQ(SurfaceManager::DominantLayer(broken, 100, 50, 101, 51), -1);
}

}  // namespace
