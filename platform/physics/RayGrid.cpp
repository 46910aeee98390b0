#include "platform/physics/RayGrid.h"

#include <algorithm>
#include <cmath>

namespace physics_detail {

namespace {
// An object covering more squares than this is offered to every ray instead.
constexpr long kMaxSquares = 64;
}  // namespace

void RayGrid::Clear() {
    objects_.clear();
    everywhere_.clear();
    start_.clear();
    items_.clear();
    nx_ = nz_ = 0;
    built_ = false;
}

void RayGrid::Build(const std::vector<const btCollisionObject*>& objects, float cell, Boxes boxes) {
    Clear();
    built_ = true;
    cell_ = cell;
    perCell_ = 1.0f / cell;
    int exponent = 0;
    exactInverse_ = std::frexp(cell, &exponent) == 0.5f && std::isnormal(perCell_);
    boxes_ = boxes;
    objects_ = objects;
    auto squares = [&](const btVector3& lo, const btVector3& hi) {
        return static_cast<long>(std::floor(hi.x() / cell) - std::floor(lo.x() / cell) + 1) *
               static_cast<long>(std::floor(hi.z() / cell) - std::floor(lo.z() / cell) + 1);
    };
    auto padded = [](uint32_t k, const btVector3& lo, const btVector3& hi) {
        Box b;
        for (int a = 0; a < 3; ++a) {
            const float pad = Pad(lo[a], hi[a]);
            b.lo[a] = lo[a] - pad;
            b.hi[a] = hi[a] + pad;
        }
        b.object = k;
        return b;
    };
    float lx = INFINITY, lz = INFINITY, hx = -INFINITY, hz = -INFINITY;
    lo_.resize(objects_.size());
    hi_.resize(objects_.size());
    bucketed_.clear();
    for (uint32_t k = 0; k < objects_.size(); ++k) {
        btVector3& lo = lo_[k];
        btVector3& hi = hi_[k];
        lo.setValue(0, 0, 0);
        hi.setValue(0, 0, 0);
        if (!BoxOf(objects_[k], lo, hi)) continue;
        if (!std::isfinite(lo.x()) || !std::isfinite(hi.z()) || squares(lo, hi) > kMaxSquares) {
            everywhere_.push_back(padded(k, lo, hi));
            continue;
        }
        bucketed_.push_back(k);
        lx = std::min(lx, lo.x());
        lz = std::min(lz, lo.z());
        hx = std::max(hx, hi.x());
        hz = std::max(hz, hi.z());
    }
    if (bucketed_.empty()) return;
    minX_ = lx;
    minZ_ = lz;
    nx_ = CellX(hx) + 1;
    nz_ = CellZ(hz) + 1;
    const size_t cells = static_cast<size_t>(nx_) * static_cast<size_t>(nz_);
    start_.assign(cells + 1, 0u);
    // Two passes: count per square, then place (order within a square = the order given).
    for (uint32_t k : bucketed_) {
        const int x0 = CellX(lo_[k].x()), x1 = CellX(hi_[k].x()), z0 = CellZ(lo_[k].z()), z1 = CellZ(hi_[k].z());
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) ++start_[static_cast<size_t>(x) * static_cast<size_t>(nz_) + static_cast<size_t>(z) + 1];
    }
    for (size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    items_.resize(start_[cells]);
    fill_.assign(start_.begin(), start_.end() - 1);
    for (uint32_t k : bucketed_) {
        const int x0 = CellX(lo_[k].x()), x1 = CellX(hi_[k].x()), z0 = CellZ(lo_[k].z()), z1 = CellZ(hi_[k].z());
        const Item item{padded(k, lo_[k], hi_[k]), x0, z0};
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z)
                items_[fill_[static_cast<size_t>(x) * static_cast<size_t>(nz_) + static_cast<size_t>(z)]++] = item;
    }
}

}  // namespace physics_detail
