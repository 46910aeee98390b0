/*
 * Builds Bullet collision shapes from collider components and answers queries about them, and also
 * samples terrain heights without going through Bullet. Enabling a collider registers it with the
 * physics world; BuildShape then turns its fields and world scale into a shape plus an offset,
 * both kept in the collider's ColliderRec. Collider methods reach that record through rec_, which
 * is null while there is none, and flush the world before reading it. TerrainData's sampling works
 * on the raw height array but follows the same triangles as the collision surface, so both give
 * the same ground.
 */
#include "platform/physics/Collider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

RL_COMPONENT(BoxCollider, "BoxCollider");
RL_COMPONENT(SphereCollider, "SphereCollider");
RL_COMPONENT(CapsuleCollider, "CapsuleCollider");
RL_COMPONENT(MeshCollider, "MeshCollider");
RL_COMPONENT(TerrainCollider, "TerrainCollider");

namespace {

// Smallest size passed on to a shape, so zero, tiny or non-finite data does not produce a
// degenerate one.
constexpr float kMinExtent = 0.001f;
constexpr float kHullMargin = 0.01f;

// Sizes from data: absolute, and a value that is not finite counts as the smallest size.
float Size(float v) { return std::isfinite(v) ? std::max(kMinExtent, std::fabs(v)) : kMinExtent; }
// For extents, where the sign has no meaning: (-2, 0, 3) becomes (2, 0.001, 3).
Vec3 Abs(const Vec3& v) { return {Size(v.x), Size(v.y), Size(v.z)}; }
// For offsets, which must keep their sign and may be zero, so only components that are not finite
// are replaced.
Vec3 Finite(const Vec3& v) {
    return {std::isfinite(v.x) ? v.x : 0.0f, std::isfinite(v.y) ? v.y : 0.0f, std::isfinite(v.z) ? v.z : 0.0f};
}

// Scales the points themselves instead of setting a scale on the shape. The scale may be negative,
// which mirrors the hull.
std::unique_ptr<btCollisionShape> Hull(const std::vector<Vec3>& points, const Vec3& scale) {
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false puts off the bounds update, which would otherwise run for each point;
    // recalcLocalAabb then does it once for all of them.
    for (const Vec3& p : points) hull->addPoint(ToBt(Vec3::Scale(p, scale)), false);
    hull->recalcLocalAabb();
    hull->setMargin(kHullMargin);
    hull->initializePolyhedralFeatures();  // faces for exact ray hits and clipped contacts
    return hull;
}

// The renderer's unit wedge: the slope rises from the bottom edge at z = -0.5 to the top edge at z = +0.5.
const std::vector<Vec3>& WedgePoints() {
    static const std::vector<Vec3> pts = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f},
                                          {0.5f, -0.5f, 0.5f},   {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
    return pts;
}

}  // namespace

// ---------------------------------------------------------------- shapes

void PhysicsWorld::Impl::BuildShape(ColliderRec& c) {
    // Rebuilds the record's shape from scratch. c.body must already be set, because a mesh
    // collider picks hull or triangles by it. When the data is unusable the shape stays null, so
    // callers must test it.
    Collider* col = c.collider;
    Transform* t = col->transform();
    Vec3 scale = Abs(t->lossyScale());
    c.lastScale = t->lossyScale();
    c.triangles.reset();
    // The shape goes before the mesh and the heights, because Bullet's triangle and height-field
    // shapes keep plain pointers into that data.
    c.shape.reset();
    c.mesh.reset();
    c.heights.clear();
    c.shapeOffset = btTransform::getIdentity();
    const std::string& name = col->gameObject()->name;

    if (auto* box = dynamic_cast<BoxCollider*>(col)) {
        // Bullet's box takes half extents: size 2 at scale -3 gives 6, then 3.
        Vec3 half = Abs(Vec3::Scale(box->size, scale)) * 0.5f;
        c.shape = std::make_unique<btBoxShape>(ToBt(half));
        // The centre uses the signed scale, unlike the size, so a mirrored object has its collider
        // on the mirrored side: centre x = 1 at scale -2 lies at -2.
        c.shapeOffset.setOrigin(ToBt(Finite(Vec3::Scale(box->center, t->lossyScale()))));
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(col)) {
        // A sphere cannot stretch, so the largest axis scale sets the radius; scale (1, 3, 2)
        // turns radius 0.5 into 1.5.
        float r = Size(sphere->radius * std::max({scale.x, scale.y, scale.z}));
        c.shape = std::make_unique<btSphereShape>(r);
        c.shapeOffset.setOrigin(ToBt(Finite(Vec3::Scale(sphere->center, t->lossyScale()))));
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(col)) {
        int axis = cap->direction;
        if (axis < 0 || axis > 2) {
            Log::Warning("CapsuleCollider on \"{}\": direction {} is not 0, 1 or 2; using 1 (y)", name, axis);
            axis = 1;
        }
        // The radius follows the larger scale of the two axes across the capsule, and the height
        // follows the scale along it.
        float across = axis == 0 ? std::max(scale.y, scale.z) : axis == 1 ? std::max(scale.x, scale.z)
                                                                           : std::max(scale.x, scale.y);
        float r = Size(cap->radius * across);
        float h = Size(cap->height * scale[axis]);
        // Bullet wants the length between the cap centres, while the height field includes the
        // caps. Height 2 and radius 0.5 at scale (1, 3, 2) along y give r = 1, h = 6 and a
        // cylinder of 4. A height below twice the radius gives 0, which is a sphere.
        float cylinder = std::max(0.0f, h - 2 * r);
        if (axis == 0) c.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (axis == 1) c.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        else c.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        c.shapeOffset.setOrigin(ToBt(Finite(Vec3::Scale(cap->center, t->lossyScale()))));
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(col)) {
        Vec3 signedScale = t->lossyScale();
        // A built-in name takes precedence, and any listed vertices are then ignored.
        if (!mesh->mesh.empty()) {
            if (mesh->mesh == "box" || mesh->mesh == "cube") {
                Vec3 half = Vec3::Max(scale * 0.5f, {kMinExtent, kMinExtent, kMinExtent});
                c.shape = std::make_unique<btBoxShape>(ToBt(half));
            } else if (mesh->mesh == "ramp" || mesh->mesh == "wedge") {
                c.shape = Hull(WedgePoints(), signedScale);
            } else {
                Log::Error("MeshCollider on \"{}\": unknown built-in mesh \"{}\" (box, ramp, wedge)", name,
                           mesh->mesh);
            }
        } else if (mesh->vertices.empty()) {
            Log::Warning("MeshCollider on \"{}\" has no vertices; it collides with nothing", name);
        } else if (mesh->convex || c.body) {
            if (!mesh->convex)
                Log::Warning("MeshCollider on \"{}\" moves with a body, so its convex hull is used", name);
            c.shape = Hull(mesh->vertices, signedScale);
        } else {
            const auto& v = mesh->vertices;
            const auto& tri = mesh->triangles;
            // Checks the whole index list before it is used, since one bad index would read
            // outside the vertices. Six indices over four vertices pass if each is 0 to 3; five
            // indices fail.
            bool ok = tri.size() >= 3 && tri.size() % 3 == 0;
            for (int i : tri) ok = ok && i >= 0 && i < static_cast<int>(v.size());
            if (!ok) {
                Log::Error("MeshCollider on \"{}\": triangles must be groups of three indices below {} (found {})",
                           name, v.size(), tri.size());
            } else {
                auto tm = std::make_unique<btTriangleMesh>(true, false);
                for (size_t i = 0; i < tri.size(); i += 3)
                    tm->addTriangle(ToBt(Vec3::Scale(v[static_cast<size_t>(tri[i])], signedScale)),
                                    ToBt(Vec3::Scale(v[static_cast<size_t>(tri[i + 1])], signedScale)),
                                    ToBt(Vec3::Scale(v[static_cast<size_t>(tri[i + 2])], signedScale)));
                c.shape = std::make_unique<btBvhTriangleMeshShape>(tm.get(), true);
                // The shape refers to this mesh without owning it, so the record keeps it alive.
                // Moving the pointer does not change the mesh's address.
                c.mesh = std::move(tm);
            }
        }
    } else if (auto* terrain = dynamic_cast<TerrainCollider*>(col)) {
        const TerrainData& d = terrain->terrainData;
        if (!d.valid()) {
            Log::Error("TerrainCollider on \"{}\": heightmapResolution {} needs {} heights (found {}) and the "
                       "alphamap {} x {} x {} weights (found {})",
                       name, d.heightmapResolution, d.heightmapResolution * d.heightmapResolution, d.heights.size(),
                       d.alphamapWidth, d.alphamapHeight, d.alphamapLayers, d.alphamaps.size());
        } else {
            int res = d.heightmapResolution;
            // Bullet reads this array in place and does not copy it, so it must not be resized or
            // freed while the shape exists.
            c.heights.resize(d.heights.size());
            float lo = INFINITY, hi = -INFINITY;
            for (size_t i = 0; i < d.heights.size(); ++i) {
                // World heights are computed here, which is why the shape's y scaling below stays
                // 1. The object's own scale is not applied to terrain.
                c.heights[i] = d.heights[i] * d.size.y;
                lo = std::min(lo, c.heights[i]);
                hi = std::max(hi, c.heights[i]);
            }
            auto hf = std::make_unique<btHeightfieldTerrainShape>(res, res, c.heights.data(), 1.0f, lo, hi, 1,
                                                                  PHY_FLOAT, false);
            // Samples are one unit apart by default, and res samples span res - 1 cells: 101
            // samples over 100 units give a spacing of 1. valid() guarantees at least two samples,
            // so the divisor is not zero.
            hf->setLocalScaling(btVector3(d.size.x / static_cast<float>(res - 1), 1.0f,
                                          d.size.z / static_cast<float>(res - 1)));
            hf->buildAccelerator();
            c.shape = std::move(hf);
            // Bullet centres the field on its bounds; the terrain's origin is its low corner at height 0.
            c.shapeOffset.setOrigin(btVector3(d.size.x * 0.5f, (lo + hi) * 0.5f, d.size.z * 0.5f));
        }
    }
    // Leads from a Bullet shape back to its record, so the record must stay at the same address
    // while the shape exists.
    if (c.shape) c.shape->setUserPointer(&c);
}

// ---------------------------------------------------------------- the component

void Collider::OnEnable() { WorldImpl().AddCollider(this); }

void Collider::OnDisable() {
    // Looks the world up and accepts null, so disabling a collider when no world exists does
    // nothing.
    if (auto* w = FindWorldImpl()) w->RemoveCollider(this);
}

void Collider::Refresh() {
    // Without a record there is nothing to rebuild; changed fields are picked up when the collider
    // is next enabled.
    if (rec_) rec_->world->RefreshCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (!rec_) return nullptr;
    // Applies pending changes first so the answer is current. As that may alter the record, rec_
    // is tested again afterwards.
    rec_->world->Flush();
    return rec_ && rec_->body ? rec_->body->rb : nullptr;
}

void Collider::GetWorldBounds(Vec3& min, Vec3& max) const {
    Transform* t = transform();
    // Set before the early returns, so a collider without a record or shape still yields a box of
    // zero size at its position.
    min = max = t->position();
    if (!rec_) return;
    rec_->world->Flush();
    if (!rec_ || !rec_->shape) return;
    btVector3 lo, hi;
    // The offset is applied first, in the object's rotated frame, and then the object's pose. It
    // already contains the scale, so none is added here.
    rec_->shape->getAabb(ToBt(t->position(), t->rotation()) * rec_->shapeOffset, lo, hi);
    min = FromBt(lo);
    max = FromBt(hi);
}

// ---------------------------------------------------------------- terrain

bool TerrainData::valid() const {
    if (heightmapResolution < 2) return false;
    // Multiplied as size_t because the square of a large resolution could overflow an int.
    size_t n = static_cast<size_t>(heightmapResolution) * static_cast<size_t>(heightmapResolution);
    if (heights.size() != n) return false;
    if (alphamapWidth < 0 || alphamapHeight < 0 || alphamapLayers < 0) return false;
    size_t a = static_cast<size_t>(alphamapWidth) * static_cast<size_t>(alphamapHeight) *
               static_cast<size_t>(alphamapLayers);
    // A terrain without an alphamap passes, as zero dimensions match an empty array. size.y is not
    // checked, so 0 gives a flat field.
    return alphamaps.size() == a && size.x > 0 && size.z > 0;
}

float TerrainData::GetHeight(int x, int z) const {
    int res = heightmapResolution;
    if (res <= 0 || heights.size() < static_cast<size_t>(res) * static_cast<size_t>(res)) return 0.0f;
    // Clamping lets GetInterpolatedHeight ask for the sample beyond the last row or column and get
    // the edge sample again.
    x = std::clamp(x, 0, res - 1);
    z = std::clamp(z, 0, res - 1);
    return heights[static_cast<size_t>(z) * static_cast<size_t>(res) + static_cast<size_t>(x)];
}

float TerrainData::GetInterpolatedHeight(float localX, float localZ) const {
    int res = heightmapResolution;
    if (res < 2 || size.x <= 0 || size.z <= 0) return 0.0f;
    // Converts to grid units: with size.x = 100 and 101 samples, localX = 25.5 gives gx = 25.5, so
    // x0 = 25 and fx = 0.5. Positions outside the field take the height of the nearest edge.
    float gx = std::clamp(localX / size.x, 0.0f, 1.0f) * static_cast<float>(res - 1);
    float gz = std::clamp(localZ / size.z, 0.0f, 1.0f) * static_cast<float>(res - 1);
    int x0 = static_cast<int>(std::floor(gx)), z0 = static_cast<int>(std::floor(gz));
    float fx = gx - static_cast<float>(x0), fz = gz - static_cast<float>(z0);
    // The triangle is chosen by fx + fz. With h11 = 1, the other corners 0 and fx = fz = 0.75, the
    // sum is 1.5, so the far triangle gives 1 - 0.25 - 0.25 = 0.5; bilinear blending would give
    // 0.5625 and leave the collision surface.
    float h00 = GetHeight(x0, z0), h10 = GetHeight(x0 + 1, z0);
    float h01 = GetHeight(x0, z0 + 1), h11 = GetHeight(x0 + 1, z0 + 1);
    // The same two triangles per cell as the collision surface (split from (x+1, z) to (x, z+1)).
    float h = fx + fz <= 1.0f ? h00 + (h10 - h00) * fx + (h01 - h00) * fz
                              : h11 + (h01 - h11) * (1.0f - fx) + (h10 - h11) * (1.0f - fz);
    return h * size.y;
}

float TerrainData::GetAlphamap(int x, int z, int layer) const {
    // Unlike GetHeight this does not clamp: a cell or layer outside the map has no weight.
    if (x < 0 || z < 0 || layer < 0 || x >= alphamapWidth || z >= alphamapHeight || layer >= alphamapLayers)
        return 0.0f;
    // Layers of one cell lie side by side: with width 4 and 3 layers, cell (1, 2) layer 2 is (2 *
    // 4 + 1) * 3 + 2 = 29.
    size_t i = (static_cast<size_t>(z) * static_cast<size_t>(alphamapWidth) + static_cast<size_t>(x)) *
                   static_cast<size_t>(alphamapLayers) +
               static_cast<size_t>(layer);
    return i < alphamaps.size() ? alphamaps[i] : 0.0f;
}

float TerrainCollider::SampleHeight(const Vec3& worldPosition) const {
    // Only the terrain's position is taken into account, not its rotation or scale, and the y of
    // worldPosition is ignored.
    Vec3 origin = transform()->position();
    return origin.y + terrainData.GetInterpolatedHeight(worldPosition.x - origin.x, worldPosition.z - origin.z);
}

// Searches anew on each call and caches nothing, so callers must handle null and may prefer to
// keep the result within a loop.
TerrainCollider* TerrainCollider::activeTerrain() { return FindObjectOfType<TerrainCollider>(); }
