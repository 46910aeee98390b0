#pragma once
// Inside the physics module only: collision objects bucketed by the squares of the ground plane (X, Z)
// their boxes cover, so that a short ray (a wheel's cast) looks at the few objects around it instead of
// walking Bullet's whole broadphase tree. Objects too big to bucket (the ground, a terrain) are offered to
// every ray. Objects are offered in a fixed order (the big ones, then square by square in the order they
// were given), each at most once per ray.
//
// An object's box is either the exact one the broadphase keeps for it, or the (looser) volume of its leaf
// in the broadphase tree: a ray through the whole world visits exactly the objects whose leaf it crosses,
// so a grid over leaves answers such a ray with the same objects (see Physics::Raycast).
#include <btBulletCollisionCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace physics_detail {

class RayGrid {
public:
    enum class Boxes { Exact, Leaf };
    // Buckets the objects by their broadphase boxes; `cell` is the side of a square in metres.
    void Build(const std::vector<const btCollisionObject*>& objects, float cell, Boxes boxes = Boxes::Exact);
    void Clear();
    bool built() const { return built_; }

    // Calls visit(object) for every object whose box the segment from -> to crosses; visit returns false
    // to stop.
    template <class F>
    void Query(const btVector3& from, const btVector3& to, F&& visit) const {
        if (++stamp_ == 0) {
            std::fill(seen_.begin(), seen_.end(), 0u);
            stamp_ = 1;
        }
        const Segment seg(from, to);
        for (uint32_t k : everywhere_)
            if (!Offer(k, seg, visit)) return;
        if (nx_ == 0) return;
        int x0 = CellX(std::min(from.x(), to.x())), x1 = CellX(std::max(from.x(), to.x()));
        int z0 = CellZ(std::min(from.z(), to.z())), z1 = CellZ(std::max(from.z(), to.z()));
        if (x1 < 0 || z1 < 0 || x0 >= nx_ || z0 >= nz_) return;
        x0 = std::max(x0, 0), z0 = std::max(z0, 0), x1 = std::min(x1, nx_ - 1), z1 = std::min(z1, nz_ - 1);
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) {
                size_t c = static_cast<size_t>(x) * static_cast<size_t>(nz_) + static_cast<size_t>(z);
                for (uint32_t i = start_[c]; i < start_[c + 1]; ++i)
                    if (!Offer(items_[i], seg, visit)) return;
            }
    }

    // How many squares a query of the segment looks at (a long ray is cheaper through the broadphase tree).
    long SquaresUnder(const btVector3& from, const btVector3& to) const {
        if (nx_ == 0) return 0;
        long x0 = std::max(CellX(std::min(from.x(), to.x())), 0), x1 = std::min(CellX(std::max(from.x(), to.x())), nx_ - 1);
        long z0 = std::max(CellZ(std::min(from.z(), to.z())), 0), z1 = std::min(CellZ(std::max(from.z(), to.z())), nz_ - 1);
        return x1 < x0 || z1 < z0 ? 0 : (x1 - x0 + 1) * (z1 - z0 + 1);
    }

private:
    // The segment of a query, with what the box test needs of it worked out once.
    struct Segment {
        float o[3], inv[3];
        bool flat[3];
        Segment(const btVector3& from, const btVector3& to) {
            for (int a = 0; a < 3; ++a) {
                o[a] = from[a];
                float d = to[a] - from[a];
                flat[a] = std::fabs(d) < 1e-12f;
                inv[a] = flat[a] ? 0.0f : 1.0f / d;
            }
        }
    };
    // A cheap first look: does the segment come near the box? Boxes are taken a millimetre larger, so
    // that rounding never drops one the segment touches; the objects' own tests decide the hits.
    static bool Near(const Segment& s, const btVector3& lo, const btVector3& hi) {
        float t0 = 0, t1 = 1;
        for (int a = 0; a < 3; ++a) {
            const float pad = 1e-3f + 1e-6f * std::max(std::fabs(lo[a]), std::fabs(hi[a]));
            const float l = lo[a] - pad, h = hi[a] + pad;
            if (s.flat[a]) {
                if (s.o[a] < l || s.o[a] > h) return false;
                continue;
            }
            float ta = (l - s.o[a]) * s.inv[a], tb = (h - s.o[a]) * s.inv[a];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            if (t0 > t1) return false;
        }
        return true;
    }

    template <class F>
    bool Offer(uint32_t k, const Segment& seg, F& visit) const {
        if (seen_[k] == stamp_) return true;
        seen_[k] = stamp_;
        const btCollisionObject* o = objects_[k];
        btVector3 lo, hi;
        if (!BoxOf(o, lo, hi) || !Near(seg, lo, hi)) return true;
        return visit(o);
    }
    // The object's box as this grid reads it; false when it has none (not in the broadphase).
    bool BoxOf(const btCollisionObject* o, btVector3& lo, btVector3& hi) const {
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        if (!p) return false;
        if (boxes_ == Boxes::Leaf) {
            const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(p)->leaf;
            if (!leaf) return false;
            lo = leaf->volume.Mins();
            hi = leaf->volume.Maxs();
            return true;
        }
        lo = p->m_aabbMin;
        hi = p->m_aabbMax;
        return true;
    }
    int CellX(float x) const { return static_cast<int>(std::floor((x - minX_) / cell_)); }
    int CellZ(float z) const { return static_cast<int>(std::floor((z - minZ_) / cell_)); }

    std::vector<const btCollisionObject*> objects_;
    std::vector<uint32_t> everywhere_;  // indexes into objects_
    std::vector<uint32_t> start_;       // per square, its first entry in items_ (one more at the end)
    std::vector<uint32_t> items_;
    std::vector<uint32_t> bucketed_, fill_;  // scratch of Build, kept for its room
    mutable std::vector<uint32_t> seen_;
    mutable uint32_t stamp_ = 0;
    float cell_ = 16, minX_ = 0, minZ_ = 0;
    int nx_ = 0, nz_ = 0;
    Boxes boxes_ = Boxes::Exact;
    bool built_ = false;
};

}  // namespace physics_detail
