#pragma once
// Holds a generated mesh for the MeshRenderer on the same object (a road ribbon, skidmarks). Code edits
// the mesh and calls Mesh::MarkChanged(); the renderer picks the change up in the same frame.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"
#include "platform/render/Mesh.h"

class GameObject;

class MeshFilter : public Component {
public:
    // The mesh, created empty on first use.
    Mesh* mesh();
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }

private:
    std::shared_ptr<Mesh> mesh_;
};

// Builds a flat ribbon mesh at load (a road along a route) into the MeshFilter of its object: either along
// `points` (in this object's space) or along the child objects of `pointsParent` in their order.
class RibbonMesh : public Component {
public:
    std::vector<Vec3> points;
    Ref<GameObject> pointsParent;
    float width = 10.0f;
    bool closed = false;
    float uvPerUnit = 0.1f;
    float heightOffset = 0.02f;  // lifts the ribbon above the ground it lies on
    template <class V> void Fields(V& v) {
        v("points", points);
        v("pointsParent", pointsParent);
        v("width", width);
        v("closed", closed);
        v("uvPerUnit", uvPerUnit);
        v("heightOffset", heightOffset);
    }
    void Start() override;
    void Rebuild();
};
