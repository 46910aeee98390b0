#pragma once
// Draws a mesh with a material. The mesh is a built-in shape named in `mesh`, unless a MeshFilter on the
// same object holds a generated one. The material is the renderer's own (`color`, `shader`, `texture`
// fields) unless `sharedMaterial` names a shared one.
#include <memory>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

class Camera;
class MeshFilter;

class MeshRenderer : public Component {
public:
    std::string mesh = "box";
    Material material;
    std::string sharedMaterial;  // name in Materials; when set it is drawn instead of `material`
    bool visible = true;         // drawn at all
    bool castShadows = true;
    bool receiveShadows = true;

    template <class V> void Fields(V& v) {
        v("mesh", mesh);
        v("color", material.color);
        v("shader", material.shader);
        v("texture", material.texture);
        v("tiling", material.tiling);
        v("smoothness", material.smoothness);
        v("emission", material.emission);
        v("reflectivity", material.reflectivity);
        v("sharedMaterial", sharedMaterial);
        v("visible", visible);
        v("castShadows", castShadows);
        v("receiveShadows", receiveShadows);
    }
    void Awake() override;

    // The material drawn: the shared one when named, else this renderer's own.
    Material& GetMaterial();
    // The mesh drawn (MeshFilter's, else the built-in one); nullptr when the name is unknown.
    const Mesh* GetMesh() const;
    // World-space bounds of the drawn mesh (with the object's local-to-world matrix when it is at hand).
    Bounds worldBounds() const;
    Bounds worldBounds(const Mat4& localToWorld) const;
    // True while some camera drew it in the last rendered frame. The first read tests the renderer where
    // it stands against the views of that frame; from then on the render system culls it every frame.
    bool isVisible() const;

    // Render system bookkeeping.
    void MarkSeen(uint64_t frame) { seenFrame_ = frame; }

private:
    uint64_t seenFrame_ = 0;
    mutable bool watched_ = false;
    CachedSibling<MeshFilter> filter_;
    mutable std::string cachedName_;
    mutable std::shared_ptr<const Mesh> cached_;
};

// Called by the render system for each camera about to draw a renderer on the same object (planar
// reflections render their mirror image here).
class WillRenderHandler {
public:
    virtual ~WillRenderHandler() = default;
    virtual void OnWillRenderObject(Camera& camera) = 0;
};
