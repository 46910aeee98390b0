#pragma once
// Inside the physics module only: collision objects bucketed by the squares of the ground plane (X, Z)
// their boxes cover, so that a short ray (a wheel's cast) looks at the few objects around it instead of
// walking Bullet's whole broadphase tree. Objects too big to bucket (the ground, a terrain) are offered to
// every ray. Objects are offered in a fixed order (the big ones, then square by square in the order they
// were given), each at most once per ray.
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace physics_detail {

class RayGrid {
public:
    // Buckets the objects by their broadphase boxes; `cell` is the side of a square in metres.
    void Build(const std::vector<const btCollisionObject*>& objects, float cell);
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
        for (uint32_t k : everywhere_)
            if (!Offer(k, from, to, visit)) return;
        if (nx_ == 0) return;
        int x0 = CellX(std::min(from.x(), to.x())), x1 = CellX(std::max(from.x(), to.x()));
        int z0 = CellZ(std::min(from.z(), to.z())), z1 = CellZ(std::max(from.z(), to.z()));
        if (x1 < 0 || z1 < 0 || x0 >= nx_ || z0 >= nz_) return;
        x0 = std::max(x0, 0), z0 = std::max(z0, 0), x1 = std::min(x1, nx_ - 1), z1 = std::min(z1, nz_ - 1);
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) {
                size_t c = static_cast<size_t>(x) * static_cast<size_t>(nz_) + static_cast<size_t>(z);
                for (uint32_t i = start_[c]; i < start_[c + 1]; ++i)
                    if (!Offer(items_[i], from, to, visit)) return;
            }
    }

    // The segment crosses the box (slab test, touching counts).
    static bool SegmentHitsBox(const btVector3& from, const btVector3& to, const btVector3& lo, const btVector3& hi);

private:
    template <class F>
    bool Offer(uint32_t k, const btVector3& from, const btVector3& to, F& visit) const {
        if (seen_[k] == stamp_) return true;
        seen_[k] = stamp_;
        const btCollisionObject* o = objects_[k];
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        if (!p || !SegmentHitsBox(from, to, p->m_aabbMin, p->m_aabbMax)) return true;
        return visit(o);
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
    bool built_ = false;
};

}  // namespace physics_detail
