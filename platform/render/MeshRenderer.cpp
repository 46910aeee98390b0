/*
 * Picks the mesh and material a renderer draws, computes its world bounds and answers whether a
 * camera saw it. A MeshFilter's mesh wins over the built-in one, which is cached by name.
 * Visibility compares the frame stamped through MarkSeen with the render system's current frame.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderSystem.h"

RL_COMPONENT(MeshRenderer, "MeshRenderer");

void MeshRenderer::Awake() { RenderSystem::Get(); }

Material& MeshRenderer::GetMaterial() {
    if (!sharedMaterial.empty()) return *Materials::Get(sharedMaterial);
    return material;
}

bool MeshRenderer::isVisible() const {
    RenderSystem* rs = RenderSystem::Get();
    if (!rs) return false;
    // Without pixels an unwatched renderer may not have been culled at all, so its stamp proves
    // nothing yet; the first answer comes from the stored views instead.
    if (!watched_) {
        watched_ = true;
        rs->Watch(const_cast<MeshRenderer*>(this));
        return rs->SeenByLastViews(*this);
    }
    return seenFrame_ != 0 && seenFrame_ == rs->frame();
}

const Mesh* MeshRenderer::GetMesh() const {
    if (auto* f = filter_.Get(gameObject()))
        if (f->sharedMesh()) return f->sharedMesh().get();
    if (cachedName_ != mesh || !cached_) {
        cachedName_ = mesh;
        cached_ = Mesh::Builtin(mesh);
        if (!cached_ && !mesh.empty())
            Log::Warning("MeshRenderer on \"{}\": unknown mesh \"{}\" (box, plane, quad, ramp, wedge, cylinder, sphere)",
                         gameObject()->name, mesh);
    }
    return cached_.get();
}

Bounds MeshRenderer::worldBounds() const { return worldBounds(transform()->localToWorldMatrix()); }

Bounds MeshRenderer::worldBounds(const Mat4& w) const {
    const Mesh* m = GetMesh();
    Bounds b;
    if (!m) {
        b.center = {w.at(0, 3), w.at(1, 3), w.at(2, 3)};
        return b;
    }
    const Bounds& lb = m->bounds();
    Vec3 c = w.MultiplyPoint3x4(lb.center);
    // Extents of a transformed box: sum of the absolute axis contributions.
    Vec3 e;
    // Half extents (1, 1, 1) turned 45 degrees about Y give about 1.41 in x and z: the result
    // encloses the box but can be larger.
    for (int r = 0; r < 3; ++r)
        e[r] = std::fabs(w.at(r, 0)) * lb.extents.x + std::fabs(w.at(r, 1)) * lb.extents.y +
               std::fabs(w.at(r, 2)) * lb.extents.z;
    b.center = c;
    b.extents = e;
    return b;
}
