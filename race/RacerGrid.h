#pragma once
// Which racers stand near a point: the AI's "is another racer within d metres" check without looking at
// every racer. The racers' positions are dropped into square columns of the ground plane (x, z) once;
// a question looks only at the columns its circle can reach and measures the racers there exactly as a
// look at every racer would ((p - here).SqrMagnitude() <= d * d, with the positions the caller passes
// then), so both give the same answer to every question.
//
// Racers far out (beyond kFar of the origin on the ground plane) or not at a number are kept aside and
// measured on every question; a question from such a point, or with a reach the columns cannot cover,
// looks at every racer.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace Brumo {

class RacerGrid {
public:
    static constexpr float kColumn = 16.0f;  // metres, a power of two; reaches up to 4 columns use the columns
    static constexpr float kFar = 1.0e5f;    // beyond this the float grid of positions is too coarse

    // Files racers 0..positions.size()-1 under the columns of these positions. Keeps its room, so a
    // field of the same size allocates nothing; a field of the same size as last time is refiled from
    // last time's order (racer k being the same racer is the caller's business only for speed).
    void Build(const std::vector<Vec3>& positions);

    // True when a racer k with !skip(k) is at most `distance` from `here`, measured at `at(k)`: the
    // position of racer k now (normally the one Build saw).
    template <class Skip, class At>
    bool AnyWithin(const Vec3& here, float distance, Skip&& skip, At&& at) const {
        const float d2 = distance * distance;
        auto near = [&](size_t k) { return !skip(k) && (at(k) - here).SqrMagnitude() <= d2; };
        for (uint32_t k : aside_)
            if (near(k)) return true;
        Range r;
        if (!Columns(here, distance, r)) {
            for (size_t k = 0; k < count_; ++k)
                if (near(k)) return true;
            return false;
        }
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            for (size_t e = First(x, r.z0); e < entries_.size(); ++e) {
                const Entry& en = entries_[e];
                if (en.x != x || en.z > r.z1) break;
                if (near(en.racer)) return true;
            }
        }
        return false;
    }

    size_t size() const { return count_; }

    struct Entry {
        int32_t x, z;    // the column
        uint32_t racer;  // index given to Build
    };

private:
    struct Range {
        int32_t x0, x1, z0, z1;
    };
    // The columns a circle of `distance` around `here` can touch, with room for rounding; false when the
    // columns cannot answer (see above).
    static bool Columns(const Vec3& here, float distance, Range& r);
    size_t First(int32_t x, int32_t z) const;  // the first entry at or after column (x, z)

    std::vector<Entry> entries_;    // sorted by column x, then z, then racer
    std::vector<uint32_t> aside_;   // racers measured on every question
    size_t count_ = 0;
};

}  // namespace Brumo
