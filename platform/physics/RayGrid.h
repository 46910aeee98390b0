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
//
// The boxes are copied in when the grid is built, so a grid is only as good as its boxes: its owner
// rebuilds it whenever one of them can have changed (see the builders in PhysicsWorld.cpp).
#include <btBulletCollisionCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace physics_detail {

// static_cast<int>(std::floor(v)), for the squares of a grid, without the float floor: the same for every
// float (checked over all of them), INT_MIN for NaN and for values beyond int's range included.
inline int FloorToInt(float v) {
    const int i = static_cast<int>(v);
    return v < static_cast<float>(i) && i != INT_MIN ? i - 1 : i;
}

class RayGrid {
public:
    enum class Boxes { Exact, Leaf };
    // Buckets the objects by their broadphase boxes; `cell` is the side of a square in metres.
    void Build(const std::vector<const btCollisionObject*>& objects, float cell, Boxes boxes = Boxes::Exact);
    void Clear();
    bool built() const { return built_; }

    // The segment of a query, with what the box test needs of it worked out once; one segment serves
    // every grid a ray reads.
    struct Segment {
        // Per axis: the start, 1 / the stretch (0 along a flat axis) and whether the axis is flat (all
        // bits set). The fourth lane is a stand-in that never decides (see Box).
        float o[4], inv[4];
        uint32_t flat[4];
        Segment(const btVector3& from, const btVector3& to) {
            for (int a = 0; a < 3; ++a) {
                o[a] = from[a];
                float d = to[a] - from[a];
                flat[a] = std::fabs(d) < 1e-12f ? ~0u : 0u;
                inv[a] = flat[a] ? 0.0f : 1.0f / d;
            }
            o[3] = 0, inv[3] = 1, flat[3] = 0;
        }
    };
    // The squares of this grid under a segment, clipped to the grid (empty when it misses the grid).
    struct Squares {
        int x0 = 0, x1 = -1, z0 = 0, z1 = -1;
        long count() const { return x1 < x0 || z1 < z0 ? 0 : static_cast<long>(x1 - x0 + 1) * (z1 - z0 + 1); }
    };
    Squares SquaresOf(const btVector3& from, const btVector3& to) const {
        Squares s;
        if (nx_ == 0) return s;
        s.x0 = std::max(CellX(std::min(from.x(), to.x())), 0), s.x1 = std::min(CellX(std::max(from.x(), to.x())), nx_ - 1);
        s.z0 = std::max(CellZ(std::min(from.z(), to.z())), 0), s.z1 = std::min(CellZ(std::max(from.z(), to.z())), nz_ - 1);
        return s;
    }

    // Calls visit(object) for every object whose box the segment crosses (`squares` are the segment's
    // squares of this grid, from SquaresOf); visit returns false to stop.
    template <class F>
    void Query(const Segment& seg, const Squares& squares, F&& visit) const {
        for (const Box& b : everywhere_)
            if (Near(seg, b) && !visit(b.object)) return;
        if (squares.count() == 0) return;
        for (int x = squares.x0; x <= squares.x1; ++x) {
            // A column's squares are consecutive in the sorted list: from its first square under the
            // query to its last, square by square, each square's objects in the order given.
            const uint64_t last = Square(x, squares.z1);
            const size_t end = columns_[static_cast<size_t>(x) + 1];
            for (size_t i = FirstAtOrAfter(x, Square(x, squares.z0)); i < end && squares_[i] <= last; ++i) {
                const Item& it = items_[i];
                // An object under several squares is looked at in the first of them the walk reaches:
                // its own first column (or the query's), and in it its own first row (or the query's).
                const int z = static_cast<int>(squares_[i] - Square(x, 0));
                if ((it.x0 != x && x != squares.x0) || (it.z0 != z && z != squares.z0)) continue;
                if (Near(seg, it.box) && !visit(it.box.object)) return;
            }
        }
    }

    // Calls visit(object) for objects whose box the segment crosses until it returns true, and says
    // whether it did (`squares` from this grid). The objects come in no particular order and may come
    // more than once: for a question whose answer does not depend on which object is found first.
    template <class F>
    bool Any(const Segment& seg, const Squares& squares, F&& visit) const {
        for (const Box& b : everywhere_)
            if (Near(seg, b) && visit(b.object)) return true;
        if (squares.count() == 0) return false;
        for (int x = squares.x0; x <= squares.x1; ++x) {
            const uint64_t last = Square(x, squares.z1);
            const size_t end = columns_[static_cast<size_t>(x) + 1];
            for (size_t i = FirstAtOrAfter(x, Square(x, squares.z0)); i < end && squares_[i] <= last; ++i)
                if (Near(seg, items_[i].box) && visit(items_[i].box.object)) return true;
        }
        return false;
    }

private:
    // An object's box as the queries test it, already grown by the pad of Near. The fourth lane spans
    // -1..1, which the stand-in lane of a segment crosses from t = -1 to 1: no limit on 0..1.
    struct Box {
        float lo[4], hi[4];
        const btCollisionObject* object;
    };
    // A bucketed object under one square, with the first square of its own (for offering it once).
    struct Item {
        Box box;
        int x0, z0;
    };
    // A cheap first look: does the segment come near the box? Boxes are taken a millimetre larger (when
    // the grid is built), so that rounding never drops one the segment touches; the objects' own tests
    // decide the hits.
    static float Pad(float lo, float hi) { return 1e-3f + 1e-6f * std::max(std::fabs(lo), std::fabs(hi)); }
    // The segment's stretch 0..1 clipped by the slab of each axis; a flat axis only asks whether the
    // start lies within the slab. Slab ends that come out NaN do not clip.
    static bool Near(const Segment& s, const Box& b) {
#if defined(__SSE2__)
        // The same sums as the loop below, the three axes at once; the largest of the entries and the
        // smallest of the exits do not depend on the order they are taken in.
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        const __m128 o = _mm_loadu_ps(s.o), inv = _mm_loadu_ps(s.inv);
        const __m128 flat = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.flat)));
        const __m128 l = _mm_loadu_ps(b.lo), h = _mm_loadu_ps(b.hi);
        const __m128 outside = _mm_and_ps(flat, _mm_or_ps(_mm_cmplt_ps(o, l), _mm_cmpgt_ps(o, h)));
        const __m128 ta = _mm_mul_ps(_mm_sub_ps(l, o), inv), tb = _mm_mul_ps(_mm_sub_ps(h, o), inv);
        // Entry = the smaller of ta, tb and exit = the larger (ta when they do not compare); a flat
        // axis enters at 0 and leaves at 1; a NaN entry becomes 0 and a NaN exit 1.
        __m128 enter = _mm_andnot_ps(flat, _mm_min_ps(tb, ta));
        __m128 exit = _mm_or_ps(_mm_and_ps(flat, one), _mm_andnot_ps(flat, _mm_max_ps(ta, tb)));
        enter = _mm_max_ps(enter, zero);
        exit = _mm_min_ps(exit, one);
        enter = _mm_max_ps(enter, _mm_shuffle_ps(enter, enter, _MM_SHUFFLE(2, 3, 0, 1)));
        enter = _mm_max_ps(enter, _mm_shuffle_ps(enter, enter, _MM_SHUFFLE(1, 0, 3, 2)));
        exit = _mm_min_ps(exit, _mm_shuffle_ps(exit, exit, _MM_SHUFFLE(2, 3, 0, 1)));
        exit = _mm_min_ps(exit, _mm_shuffle_ps(exit, exit, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_movemask_ps(_mm_or_ps(outside, _mm_cmpgt_ps(enter, exit))) == 0;
#else
        float t0 = 0, t1 = 1;
        for (int a = 0; a < 3; ++a) {
            const float l = b.lo[a], h = b.hi[a];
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
#endif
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
    // A square's index along X or Z. A side of a power of two divides exactly as its reciprocal
    // multiplies, so the common grids multiply.
    float InCells(float v) const { return exactInverse_ ? v * perCell_ : v / cell_; }
    int CellX(float x) const { return FloorToInt(InCells(x - minX_)); }
    int CellZ(float z) const { return FloorToInt(InCells(z - minZ_)); }

    // A square's number: column-major, as the queries walk them.
    uint64_t Square(int x, int z) const {
        return static_cast<uint64_t>(x) * static_cast<uint64_t>(nz_) + static_cast<uint64_t>(z);
    }
    // The first entry of column x at or after `square` (a square of that column).
    size_t FirstAtOrAfter(int x, uint64_t square) const {
        const auto begin = squares_.begin() + columns_[static_cast<size_t>(x)];
        const auto end = squares_.begin() + columns_[static_cast<size_t>(x) + 1];
        return static_cast<size_t>(std::lower_bound(begin, end, square) - squares_.begin());
    }

    std::vector<Box> everywhere_;
    // One entry per object and square it lies under, sorted by square and, within a square, in the
    // order given: only the squares that hold something take room, so a grid of a few bodies spread over
    // a whole track is as cheap to build as its bodies are few.
    std::vector<uint64_t> squares_;
    std::vector<Item> items_;
    std::vector<uint32_t> columns_;  // per column, its first entry (one more at the end)
    // Scratch of Build, kept for its room: the bucketed objects, each with its box as read (X and Z) and
    // then its squares.
    struct Bucketed {
        Box box;
        float lx, lz, hx, hz;
        int x0, x1, z0, z1;
    };
    std::vector<Bucketed> bucketed_;
    std::vector<std::pair<uint64_t, uint32_t>> placed_;  // (square, index into bucketed_), to sort
    float cell_ = 16, perCell_ = 1.0f / 16, minX_ = 0, minZ_ = 0;
    bool exactInverse_ = true;
    int nx_ = 0, nz_ = 0;
    Boxes boxes_ = Boxes::Exact;
    bool built_ = false;
};

}  // namespace physics_detail
