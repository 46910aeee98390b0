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
    boxes_ = boxes;
    objects_ = objects;
    seen_.assign(objects_.size(), 0u);
    stamp_ = 0;
    auto squares = [&](const btVector3& lo, const btVector3& hi) {
        return static_cast<long>(std::floor(hi.x() / cell) - std::floor(lo.x() / cell) + 1) *
               static_cast<long>(std::floor(hi.z() / cell) - std::floor(lo.z() / cell) + 1);
    };
    float lx = INFINITY, lz = INFINITY, hx = -INFINITY, hz = -INFINITY;
    std::vector<uint32_t>& bucketed = bucketed_;
    bucketed.clear();
    for (uint32_t k = 0; k < objects_.size(); ++k) {
        btVector3 lo(0, 0, 0), hi(0, 0, 0);
        if (!BoxOf(objects_[k], lo, hi)) continue;
        if (!std::isfinite(lo.x()) || !std::isfinite(hi.z()) || squares(lo, hi) > kMaxSquares) {
            everywhere_.push_back(k);
            continue;
        }
        bucketed.push_back(k);
        lx = std::min(lx, lo.x());
        lz = std::min(lz, lo.z());
        hx = std::max(hx, hi.x());
        hz = std::max(hz, hi.z());
    }
    if (bucketed.empty()) return;
    minX_ = lx;
    minZ_ = lz;
    nx_ = CellX(hx) + 1;
    nz_ = CellZ(hz) + 1;
    const size_t cells = static_cast<size_t>(nx_) * static_cast<size_t>(nz_);
    start_.assign(cells + 1, 0u);
    // Two passes: count per square, then place (order within a square = the order given).
    auto each = [&](uint32_t k, auto&& fn) {
        btVector3 lo(0, 0, 0), hi(0, 0, 0);
        BoxOf(objects_[k], lo, hi);
        for (int x = CellX(lo.x()); x <= CellX(hi.x()); ++x)
            for (int z = CellZ(lo.z()); z <= CellZ(hi.z()); ++z)
                fn(static_cast<size_t>(x) * static_cast<size_t>(nz_) + static_cast<size_t>(z));
    };
    for (uint32_t k : bucketed) each(k, [&](size_t c) { ++start_[c + 1]; });
    for (size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    items_.resize(start_[cells]);
    std::vector<uint32_t>& fill = fill_;
    fill.assign(start_.begin(), start_.end() - 1);
    for (uint32_t k : bucketed) each(k, [&](size_t c) { items_[fill[c]++] = k; });
}

}  // namespace physics_detail
