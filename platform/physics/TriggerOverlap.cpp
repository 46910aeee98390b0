// Trigger volumes as overlap tests: a trigger only needs to know whether a collider is inside it, so its
// pairs skip Bullet's narrow phase (contact manifolds, penetration depths) and are answered here.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <cmath>

#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

namespace {

// Separating axes of two boxes (half extents ha, hb): the three face normals of each and the nine
// cross products of their edges. Touching faces count as overlapping.
bool BoxesOverlap(const btVector3& ha, const btTransform& ta, const btVector3& hb, const btTransform& tb) {
    const btMatrix3x3& A = ta.getBasis();
    const btMatrix3x3& B = tb.getBasis();
    btMatrix3x3 R = A.transposeTimes(B);  // R[i][j] = A's axis i . B's axis j
    btVector3 t = A.transpose() * (tb.getOrigin() - ta.getOrigin());  // B's centre in A's frame
    // Nearly parallel edges make a cross product of almost no length; the small bias keeps such an axis
    // from separating boxes that touch.
    constexpr btScalar kBias = 1e-6f;
    btScalar absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) absR[i][j] = std::fabs(R[i][j]) + kBias;
    for (int i = 0; i < 3; ++i) {
        btScalar rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        if (std::fabs(t[i]) > ha[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        btScalar ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
        btScalar d = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(d) > ra + hb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            btScalar ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            btScalar rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            btScalar d = t[i2] * R[i1][j] - t[i1] * R[i2][j];
            if (std::fabs(d) > ra + rb) return false;
        }
    }
    return true;
}

// The convex pieces of a collision object: its own shape, or each child of a body's compound.
template <typename F>
bool ForEachPiece(const btCollisionObject* o, F&& f) {
    const btCollisionShape* s = o->getCollisionShape();
    if (!s) return true;
    if (s->isCompound()) {
        auto* compound = static_cast<const btCompoundShape*>(s);
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            if (!f(static_cast<const btConvexShape*>(compound->getChildShape(i)),
                   o->getWorldTransform() * compound->getChildTransform(i), i))
                return false;
        return true;
    }
    return f(static_cast<const btConvexShape*>(s), o->getWorldTransform(), -1);
}

bool AllConvex(const btCollisionObject* o) {
    const btCollisionShape* s = o->getCollisionShape();
    if (!s) return true;
    if (!s->isCompound()) return s->isConvex();
    auto* compound = static_cast<const btCompoundShape*>(s);
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
        if (!compound->getChildShape(i)->isConvex()) return false;
    return true;
}

}  // namespace

bool physics_detail::ConvexOverlap(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                                   const btTransform& tb) {
    if (a->getShapeType() == BOX_SHAPE_PROXYTYPE && b->getShapeType() == BOX_SHAPE_PROXYTYPE)
        return BoxesOverlap(static_cast<const btBoxShape*>(a)->getHalfExtentsWithMargin(), ta,
                            static_cast<const btBoxShape*>(b)->getHalfExtentsWithMargin(), tb);
    // The distance is measured between the shapes' cores; their margins are the rest of their volume.
    btGjkEpaSolver2::sResults r;
    if (btGjkEpaSolver2::Distance(a, ta, b, tb, tb.getOrigin() - ta.getOrigin(), r))
        return r.distance <= a->getMargin() + b->getMargin();
    return r.status == btGjkEpaSolver2::sResults::Penetrating;
}

bool PhysicsWorld::Impl::TestTriggerPair(const btCollisionObject* o0, const btCollisionObject* o1) {
    if (!AllConvex(o0) || !AllConvex(o1)) return false;
    ForEachPiece(o0, [&](const btConvexShape* s0, const btTransform& t0, int i0) {
        return ForEachPiece(o1, [&](const btConvexShape* s1, const btTransform& t1, int i1) {
            if (!ConvexOverlap(s0, t0, s1, t1)) return true;
            ColliderRec* c0 = Resolve(o0, i0);
            ColliderRec* c1 = Resolve(o1, i1);
            if (c0 && c1 && c0 != c1) triggerTouches.emplace_back(c0, c1);
            return true;
        });
    });
    return true;
}
