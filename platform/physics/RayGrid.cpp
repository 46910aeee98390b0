/*
 * Sorts collision objects into square columns of the X/Z plane so that a query reads only the
 * squares under its segment. Build reads each object's box, sets very large ones aside for every
 * query, and lays the rest out as parallel arrays sorted by square, with an index of where each
 * column starts. Build begins with Clear, so nothing carries over from an earlier grid.
 */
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
    squares_.clear();
    items_.clear();
    columns_.clear();
    nx_ = nz_ = 0;
    built_ = false;
}

void RayGrid::Build(const std::vector<const btCollisionObject*>& objects, float cell, Boxes boxes) {
    Clear();
    built_ = true;
    cell_ = cell;
    perCell_ = 1.0f / cell;
    int exponent = 0;
    // frexp gives a mantissa of exactly 0.5 only for a power of two: 16 is 0.5 * 2^5, and its
    // reciprocal 0.0625 is exact.
    exactInverse_ = std::frexp(cell, &exponent) == 0.5f && std::isnormal(perCell_);
    boxes_ = boxes;
    // Squares counted from the origin (the grid's corner is not known yet).
    auto squares = [&](const btVector3& lo, const btVector3& hi) {
        // An estimate, as the final corner shifts the squares: with side 16, X from 15 to 33
        // counts 3 here but 2 from a corner at 15.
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
    // nx_ is still 0 here, so SquaresOf returns no squares and columns_ is never indexed.
    if (bucketed_.empty()) return;
    // With the lowest edges as corner, indices start at 0, as Square's unsigned arithmetic needs.
    minX_ = lx;
    minZ_ = lz;
    nx_ = CellX(hx) + 1;
    nz_ = CellZ(hz) + 1;
    // Each object under each of its squares, sorted by square and then by the order given.
    placed_.clear();
    for (uint32_t k = 0; k < bucketed_.size(); ++k) {
        Bucketed& b = bucketed_[k];
        b.x0 = CellX(b.lx), b.x1 = CellX(b.hx), b.z0 = CellZ(b.lz), b.z1 = CellZ(b.hz);
        for (int x = b.x0; x <= b.x1; ++x)
            for (int z = b.z0; z <= b.z1; ++z) placed_.push_back({Square(x, z), k});
    }
    std::sort(placed_.begin(), placed_.end());
    squares_.resize(placed_.size());
    items_.resize(placed_.size());
    columns_.assign(static_cast<size_t>(nx_) + 1, 0u);
    for (size_t i = 0; i < placed_.size(); ++i) {
        const Bucketed& b = bucketed_[placed_[i].second];
        squares_[i] = placed_[i].first;
        items_[i] = {b.box, b.x0, b.z0};
        // Counts go one slot late so that the running sum yields starts: columns holding 2, 0 and
        // 3 entries become 0, 2, 2, 5.
        ++columns_[static_cast<size_t>(placed_[i].first / static_cast<uint64_t>(nz_)) + 1];
    }
    for (size_t x = 1; x < columns_.size(); ++x) columns_[x] += columns_[x - 1];
}

}  // namespace physics_detail
