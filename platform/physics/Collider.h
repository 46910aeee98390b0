#pragma once
// Collision shapes. A collider on an object that carries a Rigidbody, or below one, becomes part of that
// body (all its non-trigger colliders form one compound body); a collider with no body above it is static.
// Trigger colliders never push anything: they report OnTriggerEnter/Stay/Exit.
//
// Shape fields are read when the collider is enabled; after changing them at run time call Refresh().
// Sizes are in the object's local units and follow its world scale (absolute values).
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"
#include "platform/physics/PhysicMaterial.h"

class Rigidbody;
namespace physics_detail {
struct ColliderRec;
}

class Collider : public Component {
public:
    bool isTrigger = false;
    PhysicMaterial material;

    // The live body this collider belongs to, or null when it is static (or not enabled).
    Rigidbody* attachedRigidbody() const;
    // World-space bounding box (zero-sized at the object's position while not enabled).
    void GetWorldBounds(Vec3& min, Vec3& max) const;
    // Rebuilds the shape from the current fields and the object's pose relative to its body.
    void Refresh();

    void OnEnable() override;
    void OnDisable() override;

    physics_detail::ColliderRec* physicsRecord() const { return rec_; }  // used inside platform/physics

protected:
    template <class V> void BaseFields(V& v) {
        v("isTrigger", isTrigger);
        v("material", material);
    }

private:
    friend struct physics_detail::ColliderRec;
    friend class PhysicsWorld;
    physics_detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider : public Collider {
public:
    Vec3 center;
    Vec3 size{1, 1, 1};
    template <class V> void Fields(V& v) {
        BaseFields(v);
        v("center", center, Limits::kColliderExtent);
        v("size", size, Limits::kColliderExtent);
    }
};

class SphereCollider : public Collider {
public:
    Vec3 center;
    float radius = 0.5f;
    template <class V> void Fields(V& v) {
        BaseFields(v);
        v("center", center, Limits::kColliderExtent);
        v("radius", radius, Limits::kColliderExtent);
    }
};

class CapsuleCollider : public Collider {
public:
    Vec3 center;
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // axis of the capsule: 0 = x, 1 = y, 2 = z
    template <class V> void Fields(V& v) {
        BaseFields(v);
        v("center", center, Limits::kColliderExtent);
        v("radius", radius, Limits::kColliderExtent);
        v("height", height, Limits::kColliderExtent);
        v("direction", direction);
    }
};

// A mesh in the object's local space. Convex meshes may move with a body; a triangle mesh (convex false)
// is only for static colliders (on a dynamic body its convex hull is used, with a warning).
// `mesh` names a built-in shape matching the renderer's unit meshes instead of listing vertices:
// "box", "ramp" / "wedge" (rising along +Z from the bottom edge at z = -0.5 to the top edge at z = +0.5).
class MeshCollider : public Collider {
public:
    std::string mesh;
    bool convex = false;
    std::vector<Vec3> vertices;
    std::vector<int> triangles;  // three vertex indices per triangle
    template <class V> void Fields(V& v) {
        BaseFields(v);
        v("mesh", mesh);
        v("convex", convex);
        v("vertices", vertices);
        v("triangles", triangles);
    }
    void SetMesh(std::vector<Vec3> verts, std::vector<int> tris) {
        vertices = std::move(verts);
        triangles = std::move(tris);
        Refresh();
    }
};

// A height field and its texture-weight map. The terrain object's position is the corner with the smallest
// x and z; the field covers size.x along x and size.z along z. Heights are 0..1 of size.y.
struct TerrainData {
    int heightmapResolution = 0;   // samples per side; heights has resolution² entries, row by row along z
    Vec3 size{100, 10, 100};
    std::vector<float> heights;
    int alphamapWidth = 0;         // cells along x
    int alphamapHeight = 0;        // cells along z
    int alphamapLayers = 0;
    std::vector<float> alphamaps;  // weight of each layer per cell: [(z * alphamapWidth + x) * layers + layer]
    std::vector<std::string> layers;  // names of the texture layers, one per weight

    template <class V> void Fields(V& v) {
        v("heightmapResolution", heightmapResolution, Limits::kTerrainResolution);
        v("size", size, Limits::kColliderExtent);
        v("heights", heights);
        v("alphamapWidth", alphamapWidth, Limits::kAlphamapSide);
        v("alphamapHeight", alphamapHeight, Limits::kAlphamapSide);
        v("alphamapLayers", alphamapLayers, Limits::kAlphamapLayers);
        v("alphamaps", alphamaps);
        v("layers", layers);
    }
    // Height sample (0..1), clamped to the grid; 0 when the field is empty.
    float GetHeight(int x, int z) const;
    // Height in world units above the terrain origin at a position relative to it, on the same two
    // triangles per grid cell that the collision surface uses.
    float GetInterpolatedHeight(float localX, float localZ) const;
    // Weight of `layer` at cell (x, z), 0 when outside the map.
    float GetAlphamap(int x, int z, int layer) const;
    bool valid() const;  // sizes agree with the array lengths
};

class TerrainCollider : public Collider {
public:
    TerrainData terrainData;
    template <class V> void Fields(V& v) {
        BaseFields(v);
        v("terrainData", terrainData);
    }
    // World height of the surface below a world position (the terrain's own y at its edges).
    float SampleHeight(const Vec3& worldPosition) const;
    // The first live terrain of the loaded scenes, or null.
    static TerrainCollider* activeTerrain();
};
