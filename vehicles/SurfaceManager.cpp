/*
 * Looks up surface properties by physics material name and terrain texture. ResolveInto goes
 * through the material list first and the terrain list second; each match overwrites the one
 * before, so terrain has the last word. DominantLayer separately finds the strongest terrain layer
 * at a world position.
 */
#include "vehicles/SurfaceManager.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"

namespace Brumo {

RL_COMPONENT(SurfaceManager, "SurfaceManager");

void SurfaceManager::Awake() { instance = this; }

void SurfaceManager::OnDestroy() {
    // Leaves the reference alone if another manager has since taken it over in Awake.
    if (instance.get() == this) instance = nullptr;
}

std::string_view SurfaceManager::StripInstance(std::string_view name) {
    constexpr std::string_view kSuffix = " (Instance)";
    if (name.size() >= kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix)
        name.remove_suffix(kSuffix.size());
    return name;
}

namespace {
template <class S> void Apply(const S& s, SurfaceManager::Choice& c) {
    // An empty sound keeps the earlier one, while the other fields are always replaced.
    if (!s.skidSound.empty()) c.skidSound = s.skidSound;
    c.skidParticle = s.skidParticle;
    c.matched = true;
    c.offRoad = s.surfaceType == SurfaceManager::SurfaceType::OffRoad;
    c.allowSkidmark = s.allowSkidmark;
    c.isPenaltySurface = s.isPenaltySurface;
}
}  // namespace

SurfaceManager::Choice SurfaceManager::Resolve(std::string_view materialName, std::string_view terrainTexture,
                                               const Choice& previous) const {
    Choice c = previous;
    ResolveInto(materialName, terrainTexture, c);
    return c;
}

// Without a match c stays as it came in, including its matched flag.
void SurfaceManager::ResolveInto(std::string_view materialName, std::string_view terrainTexture, Choice& c) const {
    std::string_view material = StripInstance(materialName);
    if (!material.empty())
        for (const PhysicMaterialSurface& s : physicMaterialSurface)
            if (StripInstance(s.physicMaterial) == material) Apply(s, c);
    if (!terrainTexture.empty())
        for (const TerrainSurface& s : terrainSurfaceTypes)
            if (s.texture == terrainTexture) Apply(s, c);
}

int SurfaceManager::DominantLayer(const TerrainData& data, float originX, float originZ, float worldX, float worldZ) {
    int w = data.alphamapWidth, h = data.alphamapHeight, layers = data.alphamapLayers;
    if (w <= 0 || h <= 0 || layers <= 0 || !data.valid() || data.size.x <= 0 || data.size.z <= 0) return -1;
    // 250 m along a 1000 m side with 512 cells gives cell 128.
    auto cell = [](float local, float size, int cells) {
        float f = local / size * static_cast<float>(cells);
        // Clamping would not remove a NaN, and converting one to int is undefined.
        if (!std::isfinite(f)) return 0;
        // Truncated like the weight map's own cells, then kept on the map.
        f = std::clamp(f, 0.0f, static_cast<float>(cells - 1));
        return static_cast<int>(f);
    };
    int x = cell(worldX - originX, data.size.x, w);
    int z = cell(worldZ - originZ, data.size.z, h);
    int best = 0;
    // The strict comparison gives ties to the lower layer, and layer 0 if no weight is above zero.
    float bestWeight = 0.0f;
    for (int l = 0; l < layers; ++l) {
        float wgt = data.GetAlphamap(x, z, l);
        if (wgt > bestWeight) {
            bestWeight = wgt;
            best = l;
        }
    }
    return best;
}

}  // namespace Brumo
