/*
 * Turns a list of points into a ribbon mesh and puts it in the MeshFilter of the same object,
 * adding that component when it is missing.
 */
#include "platform/render/MeshFilter.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

RL_COMPONENT(MeshFilter, "MeshFilter");
RL_COMPONENT(RibbonMesh, "RibbonMesh");

Mesh* MeshFilter::mesh() {
    if (!mesh_) mesh_ = std::make_shared<Mesh>();
    return mesh_.get();
}

void RibbonMesh::Start() { Rebuild(); }

void RibbonMesh::Rebuild() {
    std::vector<Vec3> pts = points;
    if (GameObject* p = pointsParent.get()) {
        pts.clear();
        // Child positions are in world space, so they are brought into this object's space to
        // match what `points` holds.
        for (Transform* c : p->transform()->children()) pts.push_back(transform()->InverseTransformPoint(c->position()));
    }
    for (Vec3& q : pts) q.y += heightOffset;
    auto* filter = gameObject()->GetComponent<MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
    filter->SetMesh(Mesh::Ribbon(pts, width, closed, uvPerUnit));
    if (pts.size() < 2) Log::Warning("RibbonMesh on \"{}\": needs at least two points", gameObject()->name);
}
