#include "vehicles/Skidmark.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "vehicles/VehicleParts.h"

namespace Brumo {

RL_COMPONENT(Skidmark, "Skidmark");

Skidmark::Skidmark()
    : vertices_(MAX_MARKS * 4), normals_(MAX_MARKS * 4), tangents_(MAX_MARKS * 4),
      colors_(MAX_MARKS * 4, Color::clear()), uvs_(MAX_MARKS * 4), triangles_(MAX_MARKS * 6, 0u) {}

MeshFilter* Skidmark::Filter() {
    MeshFilter* f = GetComponent<MeshFilter>();
    return f ? f : gameObject()->AddComponent<MeshFilter>();
}

void Skidmark::Awake() {
    instance = this;
    Filter();
    MeshRenderer* r = GetComponent<MeshRenderer>();
    if (!r) r = gameObject()->AddComponent<MeshRenderer>();
    r->castShadows = false;
    r->receiveShadows = false;
    r->material.shader = skidmarksMaterial;
    r->material.color = Color::white();  // the vertex colours carry black and the intensity
}

void Skidmark::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

int Skidmark::AddSkidMark(const Vec3& pos, const Vec3& normal, float intensity, int lastIndex) {
    if (!(intensity >= 0.0f)) return -1;  // negative (or not a number): nothing laid, the trail restarts
    intensity = std::min(intensity, 1.0f);
    // A previous section that is out of the ring, cleared, or about to be overwritten by this one starts
    // a new trail instead.
    if (lastIndex < 0 || lastIndex >= MAX_MARKS || !skidmarks_[static_cast<size_t>(lastIndex)].live ||
        lastIndex == markIndex_)
        lastIndex = -1;
    if (lastIndex != -1 && (pos - skidmarks_[static_cast<size_t>(lastIndex)].Pos).SqrMagnitude() < MIN_SQR_DISTANCE)
        return lastIndex;

    int slot = markIndex_;
    MarkSection& cur = skidmarks_[static_cast<size_t>(slot)];
    cur = MarkSection{};
    cur.Pos = pos + normal * GROUND_OFFSET;
    cur.Normal = normal;
    cur.Intensity = static_cast<uint8_t>(intensity * 255.0f);
    cur.LastIndex = lastIndex;
    cur.live = true;
    if (lastIndex != -1) {
        MarkSection& prev = skidmarks_[static_cast<size_t>(lastIndex)];
        Vec3 dir = Vec3::Cross(cur.Pos - prev.Pos, normal);
        dir = dir.Magnitude() > 0.00001f ? dir.Normalized() : Vec3{};
        cur.Tangent = {dir.x, dir.y, dir.z, 1.0f};
        cur.Posl = cur.Pos + dir * (MARK_WIDTH * 0.5f);
        cur.Posr = cur.Pos - dir * (MARK_WIDTH * 0.5f);
        // The first section of a trail has no direction of its own: it takes this one's, so the trail's
        // first piece has its width.
        if (prev.LastIndex == -1) {
            prev.Tangent = cur.Tangent;
            prev.Posl = prev.Pos + dir * (MARK_WIDTH * 0.5f);
            prev.Posr = prev.Pos - dir * (MARK_WIDTH * 0.5f);
        }
        BuildQuad(slot);
    } else {
        // A section that starts a trail has no quad: the slot's old quad (from before a wrap) is collapsed
        // so that it cannot join two unrelated places.
        for (int k = 0; k < 4; ++k) {
            vertices_[static_cast<size_t>(slot * 4 + k)] = cur.Pos;
            colors_[static_cast<size_t>(slot * 4 + k)] = Color::clear();
        }
        updated_ = true;
    }
    markIndex_ = (markIndex_ + 1) % MAX_MARKS;
    return slot;
}

void Skidmark::BuildQuad(int slot) {
    const MarkSection& cur = skidmarks_[static_cast<size_t>(slot)];
    const MarkSection& prev = skidmarks_[static_cast<size_t>(cur.LastIndex)];
    size_t v = static_cast<size_t>(slot) * 4;
    vertices_[v + 0] = prev.Posl;
    vertices_[v + 1] = prev.Posr;
    vertices_[v + 2] = cur.Posl;
    vertices_[v + 3] = cur.Posr;
    normals_[v + 0] = normals_[v + 1] = prev.Normal;
    normals_[v + 2] = normals_[v + 3] = cur.Normal;
    tangents_[v + 0] = tangents_[v + 1] = prev.Tangent;
    tangents_[v + 2] = tangents_[v + 3] = cur.Tangent;
    Color a{0, 0, 0, static_cast<float>(prev.Intensity) / 255.0f};
    Color b{0, 0, 0, static_cast<float>(cur.Intensity) / 255.0f};
    colors_[v + 0] = colors_[v + 1] = a;
    colors_[v + 2] = colors_[v + 3] = b;
    uvs_[v + 0] = {0, 0};
    uvs_[v + 1] = {1, 0};
    uvs_[v + 2] = {0, 1};
    uvs_[v + 3] = {1, 1};
    size_t t = static_cast<size_t>(slot) * 6;
    auto base = static_cast<uint32_t>(v);
    // Both triangles face up along the ground normal (clockwise seen from above).
    triangles_[t + 0] = base;
    triangles_[t + 1] = base + 2;
    triangles_[t + 2] = base + 1;
    triangles_[t + 3] = base + 2;
    triangles_[t + 4] = base + 3;
    triangles_[t + 5] = base + 1;
    updated_ = true;
}

void Skidmark::ClearSkidmarks() {
    std::fill(vertices_.begin(), vertices_.end(), Vec3{});
    std::fill(normals_.begin(), normals_.end(), Vec3{});
    std::fill(tangents_.begin(), tangents_.end(), Vec4{});
    std::fill(colors_.begin(), colors_.end(), Color::clear());
    std::fill(uvs_.begin(), uvs_.end(), Vec2{});
    std::fill(triangles_.begin(), triangles_.end(), 0u);
    for (MarkSection& s : skidmarks_) s.live = false;
    updated_ = true;
}

void Skidmark::LateUpdate() {
    // A headless run draws nothing: the sections are laid as always, the mesh is never handed over.
    if (!updated_ || VehicleParts::EffectsHidden()) return;
    updated_ = false;
    Mesh* mesh = Filter()->mesh();
    mesh->vertices = vertices_;
    mesh->normals = normals_;
    mesh->colors = colors_;
    mesh->uv = uvs_;
    mesh->triangles = triangles_;
    mesh->MarkChanged();
    ++uploads_;
}

}  // namespace Brumo
