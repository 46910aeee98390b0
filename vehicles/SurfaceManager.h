#pragma once
// The ground surfaces of a scene, one manager per scene: terrain texture layers and physics materials,
// each with its skid particles, skid sound, whether it takes skidmarks, whether it is on- or off-road and
// whether driving on it is penalised. Every Wheels component asks it what it stands on.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/data/Registry.h"

struct TerrainData;

namespace Brumo {

class SurfaceManager : public Component {
public:
    enum class SurfaceType { OnRoad, OffRoad };

    struct TerrainSurface {
        std::string surfaceName;
        SurfaceType surfaceType = SurfaceType::OnRoad;
        std::string texture;       // a terrain texture layer's name
        std::string skidParticle;  // particle effect template ("Effects/TyreSmoke"); empty: none
        std::string skidSound;     // audio clip; empty: none
        bool allowSkidmark = false;
        bool isPenaltySurface = false;
        template <class V> void Fields(V& v) {
            v("surfaceName", surfaceName);
            v("surfaceType", surfaceType);
            v("texture", texture);
            v("skidParticle", skidParticle);
            v("skidSound", skidSound);
            v("allowSkidmark", allowSkidmark);
            v("isPenaltySurface", isPenaltySurface);
        }
    };
    struct PhysicMaterialSurface {
        std::string surfaceName;
        SurfaceType surfaceType = SurfaceType::OnRoad;
        std::string physicMaterial;  // a physics material's name
        std::string skidParticle;
        std::string skidSound;
        bool allowSkidmark = false;
        bool isPenaltySurface = false;
        template <class V> void Fields(V& v) {
            v("surfaceName", surfaceName);
            v("surfaceType", surfaceType);
            v("physicMaterial", physicMaterial);
            v("skidParticle", skidParticle);
            v("skidSound", skidSound);
            v("allowSkidmark", allowSkidmark);
            v("isPenaltySurface", isPenaltySurface);
        }
    };

    std::vector<TerrainSurface> terrainSurfaceTypes;
    std::vector<PhysicMaterialSurface> physicMaterialSurface;

    template <class V> void Fields(V& v) {
        v("terrainSurfaceTypes", terrainSurfaceTypes);
        v("physicMaterialSurface", physicMaterialSurface);
    }

    static inline Ref<SurfaceManager> instance;
    void Awake() override;
    void OnDestroy() override;

    // What a wheel takes from the surfaces it stands on.
    struct Choice {
        std::string skidParticle;  // empty: none
        std::string skidSound;     // empty: keep the emitter's clip
        bool matched = false;      // some surface applied
        bool offRoad = false;
        bool allowSkidmark = false;
        bool isPenaltySurface = false;
    };
    // Applies, in list order with later matches overriding earlier ones, every physics-material surface
    // whose material is `materialName` (a trailing " (Instance)" ignored), then every terrain surface whose
    // texture is `terrainTexture`. Empty names match nothing. Starts from `previous`, so that a wheel
    // keeps its last surface while nothing matches.
    Choice Resolve(std::string_view materialName, std::string_view terrainTexture, const Choice& previous) const;
    // The same in place: `choice` is the previous choice and becomes the new one (its strings keep their
    // room, so a wheel changing surfaces allocates nothing once it has seen the longest names).
    void ResolveInto(std::string_view materialName, std::string_view terrainTexture, Choice& choice) const;

    // `name` without a trailing " (Instance)".
    static std::string_view StripInstance(std::string_view name);
    // The dominant texture layer at a world position of a terrain whose corner is at (originX, originZ):
    // the cell is the position mapped into the weight map, truncated, and clamped to the map (a wheel at or
    // beyond the far edge reads the edge cell); the largest weight wins, the first on ties, 0 when all are 0;
    // -1 when the terrain has no weight map.
    static int DominantLayer(const TerrainData& data, float originX, float originZ, float worldX, float worldZ);
};

}  // namespace Brumo
RL_ENUM_NAMES(Brumo::SurfaceManager::SurfaceType, "OnRoad", "OffRoad");
