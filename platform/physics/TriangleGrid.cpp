#include "platform/physics/TriangleGrid.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/RayGrid.h"

namespace physics_detail {

namespace {

// A square's side in metres (a road triangle's box covers a few), and the most squares a grid may have.
constexpr float kCell = 2.0f;
constexpr long kMaxCells = 1L << 22;
// A ray over more squares than this goes through Bullet's walk, which is cheaper for long rays.
constexpr long kMaxRaySquares = 24;
// Leaves are bucketed by their boxes grown by this much (plus a share of their distance from the
// origin), so that no rounding in a query's choice of squares can leave out a leaf that Bullet's box
// test lets through; the box tests below decide which leaves are tested.
constexpr float kPad = 0.02f;
constexpr float kPadPerMetre = 1e-5f;
// Rays with a coordinate beyond this (in the mesh's frame) are left to Bullet.
constexpr float kFar = 1e7f;

// Bullet's bridge from the triangle test to a ray callback, as btCollisionWorld::rayTestSingle has it for
// a triangle mesh: the normal turned into world space, the part and triangle reported as the shape info.
struct Bridge : btTriangleRaycastCallback {
    btCollisionWorld::RayResultCallback& result;
    const btCollisionObject* object;
    btTransform world;
    Bridge(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
           const btCollisionObject* o, const btTransform& w)
        : btTriangleRaycastCallback(from, to, cb.m_flags), result(cb), object(o), world(w) {}
    btScalar reportHit(const btVector3& hitNormalLocal, btScalar hitFraction, int partId, int triangleIndex) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = partId;
        info.m_triangleIndex = triangleIndex;
        btVector3 hitNormalWorld = world.getBasis() * hitNormalLocal;
        btCollisionWorld::LocalRayResult r(object, &info, hitNormalWorld, hitFraction);
        return result.addSingleResult(r, true);
    }
};

}  // namespace

int TriangleGrid::CellX(float x) const { return FloorToInt((x - minX_) * perCell_); }
int TriangleGrid::CellZ(float z) const { return FloorToInt((z - minZ_) * perCell_); }

bool TriangleGrid::Build(btBvhTriangleMeshShape& shape) {
    bvh_ = nullptr;
    leaves_.clear();
    start_.clear();
    items_.clear();
    nx_ = nz_ = 0;
    btOptimizedBvh* bvh = shape.getOptimizedBvh();
    if (!bvh || !bvh->isQuantized()) return false;
    const QuantizedNodeArray& nodes = bvh->getQuantizedNodeArray();
    if (nodes.size() == 0) return false;
    // The walk covers the root's subtree: the node array may hold unused room after it.
    const int total = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    if (total <= 0 || total > nodes.size()) return false;
    for (int i = 0; i < total; ++i) {
        const btQuantizedBvhNode& n = nodes[i];
        if (!n.isLeafNode()) continue;
        Leaf l;
        std::copy(n.m_quantizedAabbMin, n.m_quantizedAabbMin + 3, l.qmin);
        std::copy(n.m_quantizedAabbMax, n.m_quantizedAabbMax + 3, l.qmax);
        l.part = n.getPartId();
        l.triangle = n.getTriangleIndex();
        l.bounds[0] = bvh->unQuantize(n.m_quantizedAabbMin);
        l.bounds[1] = bvh->unQuantize(n.m_quantizedAabbMax);
        leaves_.push_back(l);
    }

    // The corners, read part by part as Bullet's ray walk reads them for each leaf it reaches.
    btStridingMeshInterface* mesh = shape.getMeshInterface();
    const btVector3& scaling = mesh->getScaling();
    bool ok = !leaves_.empty();
    for (int part = 0; ok && part < mesh->getNumSubParts(); ++part) {
        const unsigned char *vertexbase = nullptr, *indexbase = nullptr;
        int numverts = 0, stride = 0, indexstride = 0, numfaces = 0;
        PHY_ScalarType type = PHY_FLOAT, indicestype = PHY_INTEGER;
        mesh->getLockedReadOnlyVertexIndexBase(&vertexbase, numverts, type, stride, &indexbase, indexstride,
                                               numfaces, indicestype, part);
        ok = type == PHY_FLOAT && (indicestype == PHY_INTEGER || indicestype == PHY_SHORT);
        for (Leaf& l : leaves_) {
            if (!ok || l.part != part) continue;
            if (l.triangle < 0 || l.triangle >= numfaces) {
                ok = false;
                break;
            }
            const unsigned char* face = indexbase + static_cast<size_t>(l.triangle) * static_cast<size_t>(indexstride);
            for (int j = 2; j >= 0; --j) {
                int index = indicestype == PHY_SHORT ? reinterpret_cast<const unsigned short*>(face)[j]
                                                     : static_cast<int>(reinterpret_cast<const unsigned int*>(face)[j]);
                if (index < 0 || index >= numverts) {
                    ok = false;
                    break;
                }
                const float* v = reinterpret_cast<const float*>(vertexbase + static_cast<size_t>(index) * static_cast<size_t>(stride));
                l.corner[j] = btVector3(v[0] * scaling.getX(), v[1] * scaling.getY(), v[2] * scaling.getZ());
            }
        }
        mesh->unLockReadOnlyVertexBase(part);
    }
    for (const Leaf& l : leaves_)
        ok = ok && l.part >= 0 && l.part < mesh->getNumSubParts() && std::isfinite(l.bounds[0].x()) &&
             std::isfinite(l.bounds[0].z()) && std::isfinite(l.bounds[1].x()) && std::isfinite(l.bounds[1].z());
    if (!ok) {
        leaves_.clear();
        return false;
    }

    auto padded = [](const Leaf& l, float& lx, float& lz, float& hx, float& hz) {
        const btVector3 &lo = l.bounds[0], &hi = l.bounds[1];
        const float grow = kPad + kPadPerMetre * std::max({std::fabs(lo.x()), std::fabs(lo.z()), std::fabs(hi.x()),
                                                           std::fabs(hi.z())});
        lx = lo.x() - grow, lz = lo.z() - grow, hx = hi.x() + grow, hz = hi.z() + grow;
    };
    float lx = INFINITY, lz = INFINITY, hx = -INFINITY, hz = -INFINITY;
    for (const Leaf& l : leaves_) {
        float a, b, c, d;
        padded(l, a, b, c, d);
        lx = std::min(lx, a), lz = std::min(lz, b), hx = std::max(hx, c), hz = std::max(hz, d);
    }
    minX_ = lx;
    minZ_ = lz;
    cell_ = kCell;
    while ((static_cast<double>(hx - lx) / cell_ + 1) * (static_cast<double>(hz - lz) / cell_ + 1) >
           static_cast<double>(kMaxCells))
        cell_ *= 2;
    perCell_ = 1.0f / cell_;
    nx_ = CellX(hx) + 1;
    nz_ = CellZ(hz) + 1;
    const size_t cells = static_cast<size_t>(nx_) * static_cast<size_t>(nz_);
    start_.assign(cells + 1, 0u);
    // Two passes: count per square, then place (ascending leaf order within a square).
    auto each = [&](const Leaf& l, auto&& fn) {
        float a, b, c, d;
        padded(l, a, b, c, d);
        for (int x = std::max(CellX(a), 0); x <= std::min(CellX(c), nx_ - 1); ++x)
            for (int z = std::max(CellZ(b), 0); z <= std::min(CellZ(d), nz_ - 1); ++z)
                fn(static_cast<size_t>(x) * static_cast<size_t>(nz_) + static_cast<size_t>(z));
    };
    for (const Leaf& l : leaves_) each(l, [&](size_t c) { ++start_[c + 1]; });
    for (size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    items_.resize(start_[cells]);
    std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
    for (uint32_t k = 0; k < leaves_.size(); ++k)
        each(leaves_[k], [&](size_t c) {
            Item& it = items_[fill[c]++];
            std::copy(leaves_[k].qmin, leaves_[k].qmin + 3, it.qmin);
            std::copy(leaves_[k].qmax, leaves_[k].qmax + 3, it.qmax);
            it.leaf = k;
        });
    bvh_ = bvh;
    return true;
}

bool TriangleGrid::RayTest(const btVector3& rayFrom, const btVector3& rayTo, const btCollisionObject* object,
                           const btTransform& world, btCollisionWorld::RayResultCallback& cb) const {
    if (!bvh_) return false;
    // The ray in the mesh's frame, as rayTestSingle takes it there.
    const btTransform toLocal = world.inverse();
    const btVector3 from = toLocal * rayFrom;
    const btVector3 to = toLocal * rayTo;
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(from[a]) < kFar && std::fabs(to[a]) < kFar)) return false;  // not finite, or far off

    // The squares under the ray: the one square of a wheel's short cast, or column by column the rows
    // the ray's stretch over that column crosses.
    struct Span {
        int x, z0, z1;
    };
    Span spans[kMaxRaySquares];
    int spanCount = 0;
    long squares = 0;
    const float ax = from.x(), az = from.z(), dx = to.x() - ax, dz = to.z() - az;
    const int c0 = std::max(CellX(std::min(ax, ax + dx)), 0), c1 = std::min(CellX(std::max(ax, ax + dx)), nx_ - 1);
    const int r0 = std::max(CellZ(std::min(az, az + dz)), 0), r1 = std::min(CellZ(std::max(az, az + dz)), nz_ - 1);
    if (c0 > c1 || r0 > r1) return true;  // beyond every leaf's box
    if (c0 == c1 || r0 == r1) {
        squares = static_cast<long>(c1 - c0 + 1) * (r1 - r0 + 1);
        if (squares > kMaxRaySquares) return false;
        for (int x = c0; x <= c1; ++x) spans[spanCount++] = {x, r0, r1};
    } else {
        for (int x = c0; x <= c1; ++x) {
            const float xa = minX_ + static_cast<float>(x) * cell_, xb = xa + cell_;
            float ta = (xa - ax) / dx, tb = (xb - ax) / dx;
            if (ta > tb) std::swap(ta, tb);
            const float za = az + dz * std::clamp(ta, 0.0f, 1.0f), zb = az + dz * std::clamp(tb, 0.0f, 1.0f);
            const int z0 = std::max(CellZ(std::min(za, zb)), r0), z1 = std::min(CellZ(std::max(za, zb)), r1);
            if (z0 > z1) continue;
            squares += z1 - z0 + 1;
            if (squares > kMaxRaySquares) return false;
            spans[spanCount++] = {x, z0, z1};
        }
    }
    if (squares == 0) return true;  // beyond every leaf's box

    Bridge rcb(from, to, cb, object, world);
    rcb.m_hitFraction = cb.m_closestHitFraction;

    // The set-up of Bullet's quantized walk against a ray: unit direction inverted per axis (a huge
    // number along a flat axis), the ray's length in those units, and the ray's quantized box.
    btVector3 dir = to - from;
    dir.safeNormalize();
    const btScalar lambdaMax = dir.dot(to - from);
    for (int a = 0; a < 3; ++a) dir[a] = dir[a] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[a];
    const unsigned int sign[3] = {dir[0] < 0.0, dir[1] < 0.0, dir[2] < 0.0};
    btVector3 boxMin = from, boxMax = from;
    boxMin.setMin(to);
    boxMax.setMax(to);
    unsigned short qmin[3], qmax[3];
    bvh_->quantizeWithClamp(qmin, boxMin, 0);
    bvh_->quantizeWithClamp(qmax, boxMax, 1);

    auto test = [&](const Item& it) {
        if (!testQuantizedAabbAgainstQuantizedAabb(qmin, qmax, it.qmin, it.qmax)) return;
        const Leaf& l = leaves_[it.leaf];
        btScalar param = 1.0;
        if (!btRayAabb2(from, dir, sign, l.bounds, param, 0.0f, lambdaMax)) return;
        btVector3 corner[3] = {l.corner[0], l.corner[1], l.corner[2]};
        rcb.processTriangle(corner, l.part, l.triangle);
    };
    if (squares == 1) {
        const size_t c = static_cast<size_t>(spans[0].x) * static_cast<size_t>(nz_) + static_cast<size_t>(spans[0].z0);
        for (uint32_t i = start_[c]; i < start_[c + 1]; ++i) test(items_[i]);
        return true;
    }
    // Leaves under several squares: each once, in the BVH's order. The scratch list is the calling
    // thread's own, since wheels on several threads read one road at once.
    thread_local std::vector<uint32_t> scratch_;
    scratch_.clear();
    for (int s = 0; s < spanCount; ++s)
        for (int z = spans[s].z0; z <= spans[s].z1; ++z) {
            const size_t c = static_cast<size_t>(spans[s].x) * static_cast<size_t>(nz_) + static_cast<size_t>(z);
            for (uint32_t i = start_[c]; i < start_[c + 1]; ++i) scratch_.push_back(i);
        }
    std::sort(scratch_.begin(), scratch_.end(), [&](uint32_t a, uint32_t b) { return items_[a].leaf < items_[b].leaf; });
    uint32_t last = UINT32_MAX;
    for (uint32_t i : scratch_) {
        if (items_[i].leaf == last) continue;
        last = items_[i].leaf;
        test(items_[i]);
    }
    return true;
}

}  // namespace physics_detail
