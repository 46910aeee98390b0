#include "race/RacerGrid.h"

#include <algorithm>
#include <cmath>

namespace Brumo {

namespace {
// The column of a ground coordinate; the column width is a power of two, so the division is exact.
int32_t Column(float v) { return static_cast<int32_t>(std::floor(v / RacerGrid::kColumn)); }

bool OnGrid(float x, float z) {
    return std::isfinite(x) && std::isfinite(z) && std::fabs(x) <= RacerGrid::kFar && std::fabs(z) <= RacerGrid::kFar;
}
}  // namespace

namespace {
bool Before(const RacerGrid::Entry& a, const RacerGrid::Entry& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.z != b.z) return a.z < b.z;
    return a.racer < b.racer;
}
}  // namespace

void RacerGrid::Build(const std::vector<Vec3>& positions) {
    // The same field as last time, every racer on the grid: the racers hardly change columns between two
    // steps, so the last order with each racer's column brought up to date is almost sorted already.
    bool refiled = positions.size() == count_ && aside_.empty() && entries_.size() == count_;
    if (refiled) {
        for (Entry& e : entries_) {
            const Vec3& p = positions[e.racer];
            if (!OnGrid(p.x, p.z)) {
                refiled = false;
                break;
            }
            e.x = Column(p.x);
            e.z = Column(p.z);
        }
    }
    if (refiled) {
        for (size_t i = 1; i < entries_.size(); ++i) {
            const Entry e = entries_[i];
            size_t j = i;
            for (; j > 0 && Before(e, entries_[j - 1]); --j) entries_[j] = entries_[j - 1];
            entries_[j] = e;
        }
        return;
    }
    entries_.clear();
    aside_.clear();
    count_ = positions.size();
    for (size_t k = 0; k < positions.size(); ++k) {
        const Vec3& p = positions[k];
        if (OnGrid(p.x, p.z)) entries_.push_back({Column(p.x), Column(p.z), static_cast<uint32_t>(k)});
        else aside_.push_back(static_cast<uint32_t>(k));
    }
    std::sort(entries_.begin(), entries_.end(), Before);
}

bool RacerGrid::Columns(const Vec3& here, float distance, Range& r) {
    const float d = std::fabs(distance);
    if (!OnGrid(here.x, here.z) || !(d <= 4 * kColumn)) return false;
    // A racer that passes the exact test is at most d (plus float rounding) away along each axis; the
    // margin covers that rounding and the rounding of here +- reach at the far edge of the grid.
    const float reach = d * 1.001f + 0.05f;
    r.x0 = Column(here.x - reach);
    r.x1 = Column(here.x + reach);
    r.z0 = Column(here.z - reach);
    r.z1 = Column(here.z + reach);
    return true;
}

size_t RacerGrid::First(int32_t x, int32_t z) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair<int32_t, int32_t>{x, z},
                               [](const Entry& e, const std::pair<int32_t, int32_t>& c) {
                                   return e.x != c.first ? e.x < c.first : e.z < c.second;
                               });
    return static_cast<size_t>(it - entries_.begin());
}

}  // namespace Brumo
