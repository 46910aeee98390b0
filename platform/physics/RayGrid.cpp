#include "platform/physics/RayGrid.h"

#include <algorithm>
#include <cmath>

namespace physics_detail {

namespace {
// An object covering more squares than this is offered to every ray instead.
constexpr long kMaxSquares = 64;
}  // namespace

void RayGrid::Clear() {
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
    // Squares counted from the origin (the grid's corner is not known yet).
    auto squares = [&](const btVector3& lo, const btVector3& hi) {
        return static_cast<long>(std::floor(InCells(hi.x())) - std::floor(InCells(lo.x())) + 1) *
               static_cast<long>(std::floor(InCells(hi.z())) - std::floor(InCells(lo.z())) + 1);
    };
    auto padded = [](const btCollisionObject* o, const btVector3& lo, const btVector3& hi) {
        Box b;
        for (int a = 0; a < 3; ++a) {
            const float pad = Pad(lo[a], hi[a]);
            b.lo[a] = lo[a] - pad;
            b.hi[a] = hi[a] + pad;
        }
        b.lo[3] = -1.0f;
        b.hi[3] = 1.0f;
        b.object = o;
        return b;
    };
    float lx = INFINITY, lz = INFINITY, hx = -INFINITY, hz = -INFINITY;
    bucketed_.clear();
    for (const btCollisionObject* o : objects) {
        btVector3 lo(0, 0, 0), hi(0, 0, 0);
        if (!BoxOf(o, lo, hi)) continue;
        if (!std::isfinite(lo.x()) || !std::isfinite(hi.z()) || squares(lo, hi) > kMaxSquares) {
            everywhere_.push_back(padded(o, lo, hi));
            continue;
        }
        bucketed_.push_back({padded(o, lo, hi), lo.x(), lo.z(), hi.x(), hi.z(), 0, 0, 0, 0});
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
    auto index = [this](int x, int z) { return static_cast<size_t>(x) * static_cast<size_t>(nz_) + static_cast<size_t>(z); };
    // A counting sort: each square's count, summed up to each square's end, then the objects placed
    // from the last one back, so that each square keeps the order given and its end becomes its start.
    start_.assign(cells + 1, 0u);
    for (Bucketed& b : bucketed_) {
        b.x0 = CellX(b.lx), b.x1 = CellX(b.hx), b.z0 = CellZ(b.lz), b.z1 = CellZ(b.hz);
        for (int x = b.x0; x <= b.x1; ++x)
            for (int z = b.z0; z <= b.z1; ++z) ++start_[index(x, z)];
    }
    for (size_t c = 1; c <= cells; ++c) start_[c] += start_[c - 1];
    items_.resize(start_[cells]);
    for (auto b = bucketed_.rbegin(); b != bucketed_.rend(); ++b) {
        const Item item{b->box, b->x0, b->z0};
        for (int x = b->x0; x <= b->x1; ++x)
            for (int z = b->z0; z <= b->z1; ++z) items_[--start_[index(x, z)]] = item;
    }
}

}  // namespace physics_detail
