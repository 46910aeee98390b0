/*
 * Answers ray, sphere-sweep and overlap queries against the Bullet world, and changes its layer
 * matrix, ignored pairs and gravity. A ray query becomes a segment in RaySegment, is walked
 * through grids or Bullet's tree by Cast, and ends in RayCallback::Hit, which keeps the closest
 * hit or collects them all; Fill turns the result into a RaycastHit. Boxes and prepared convex
 * hulls are tested face by face here, other shapes by Bullet. Filtering has two stages: ObjectOk
 * drops whole collision objects, ColliderOk then judges the single collider. Spatial queries call
 * Flush before they look, so they see pending changes.
 */
#include "platform/physics/Physics.h"

#include <algorithm>
#include <mutex>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

// True for boxes and for hulls whose polyhedron has been built. A hull without one must stay out,
// since ExactRayHit reads the polyhedron's faces without a null check.
bool physics_detail::CanCastExactly(const btCollisionShape* shape) {
    int type = shape->getShapeType();
    return type == BOX_SHAPE_PROXYTYPE ||
           (type == CONVEX_HULL_SHAPE_PROXYTYPE &&
            static_cast<const btConvexHullShape*>(shape)->getConvexPolyhedron() != nullptr);
}

// Clips the segment against the planes of a convex shape in its local space: the latest entry and
// the earliest exit bound the part inside. For a box of half extent 0.5 at the origin and a ray
// from z = -2 to z = 2, the -z face gives t = -1.5 / -4 = 0.375 and the +z face gives t = 2.5 / 4
// = 0.625. So the ray enters at 0.375, which is z = -0.5, with normal (0, 0, -1). On failure,
// fraction and normal are left unwritten.
bool physics_detail::ExactRayHit(const btCollisionShape* shape, const btTransform& world, const btVector3& from,
                                 const btVector3& to, float& fraction, btVector3& normal) {
    btTransform inv = world.inverse();
    btVector3 o = inv * from;
    // The direction is only rotated, not moved, and keeps its full length, so t runs from 0 at
    // `from` to 1 at `to` and is directly a Bullet hit fraction.
    btVector3 d = inv.getBasis() * (to - from);
    float enter = -INFINITY, exit = INFINITY;
    btVector3 enterNormal(0, 1, 0);
    // One face: the inside is n·x <= offset. False when the ray runs outside it, parallel.
    auto clip = [&](const btVector3& n, float offset) {
        float denom = n.dot(d);
        float dist = offset - n.dot(o);
        // A ray parallel to the face never crosses its plane, so dividing would give a meaningless
        // t. It either lies on the inner side, where this face sets no limit, or misses the whole
        // shape.
        if (std::fabs(denom) < 1e-12f) return dist >= 0;
        float t = dist / denom;
        // Running against the outward normal means going in through this plane, otherwise going
        // out. The last plane entered is the face that is hit, so its normal is kept along with t.
        if (denom < 0) {
            if (t > enter) {
                enter = t;
                enterNormal = n;
            }
        } else {
            exit = std::min(exit, t);
        }
        return true;
    };
    bool ok = true;
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        for (int axis = 0; axis < 3 && ok; ++axis) {
            btVector3 n(0, 0, 0);
            n[axis] = 1;
            ok = clip(n, h[axis]) && clip(-n, h[axis]);
        }
    } else {
        auto* hull = static_cast<const btConvexHullShape*>(shape);
        const btConvexPolyhedron* poly = hull->getConvexPolyhedron();
        for (int i = 0; i < poly->m_faces.size() && ok; ++i) {
            const btFace& f = poly->m_faces[i];
            // Bullet stores a face as n·x + d = 0, so the inside limit is -d. The margin moves
            // each face outwards, as the box case does through its half extents with margin.
            ok = clip(btVector3(f.m_plane[0], f.m_plane[1], f.m_plane[2]), -f.m_plane[3] + hull->getMargin());
        }
    }
    // A ray starting inside the shape does not hit it (as Bullet's own tests).
    if (!ok || enter > exit || enter < 0 || enter > 1) return false;
    fraction = enter;
    normal = world.getBasis() * enterNormal;
    return true;
}

namespace {
// Bullet's own test of one child shape of a compound, reporting the child's index.
struct ChildRay : btCollisionWorld::RayResultCallback {
    RayCaster& owner;
    int child;
    // Starting from the owner's limit lets Bullet discard hits on this child that lie beyond what
    // the owner still accepts.
    ChildRay(RayCaster& o, int c) : owner(o), child(c) { m_closestHitFraction = o.m_closestHitFraction; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        // The child is tested as a shape on its own, so its index in the compound has to be
        // supplied here; the owner's Resolve needs it to find the collider. The info lives on the
        // stack and is valid only during the forwarded call.
        info.m_triangleIndex = child;
        r.m_localShapeInfo = &info;
        m_closestHitFraction = owner.addSingleResult(r, normalInWorldSpace);
        return m_closestHitFraction;
    }
};
}  // namespace

// Tests one object and returns whether the walk should go on; a miss or a filtered object still
// returns true. needsCollision comes first because it settles the exactly testable shapes itself,
// and only what it leaves open goes on to the triangle test or to Bullet.
bool physics_detail::RayCaster::Offer(const btCollisionObject* o) {
    if (m_closestHitFraction == 0.0f) return false;  // as Bullet: nothing can be closer
    auto* obj = const_cast<btCollisionObject*>(o);
    if (!needsCollision(obj->getBroadphaseHandle())) return true;
    if (obj->getUserIndex() == kColliderObject) {
        const ColliderRec* c = static_cast<const ColliderRec*>(obj->getUserPointer());
        // The triangle structure is used only while the object still carries the collider's own
        // shape. If RayTest returns false, Bullet's general test below takes over.
        if (c->triangles && obj->getCollisionShape() == c->shape.get() &&
            c->triangles->RayTest(from, to, obj, obj->getWorldTransform(), *this))
            return true;
    }
    const btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
    btCollisionWorld::rayTestSingle(a, b, obj, obj->getCollisionShape(), obj->getWorldTransform(), *this);
    return true;
}

// More than a filter: it runs the exact tests and records their hits, then returns false so that
// Bullet does not test the object a second time. True means the object passed the filter and still
// needs a test by the caller. Bodies are dealt with entirely here, child by child, and so never
// return true.
bool physics_detail::RayCaster::needsCollision(btBroadphaseProxy* proxy) const {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!ObjectOk(o)) return false;
    // The signature is const because Bullet's is, but recording a hit has to lower the closest
    // fraction.
    auto* self = const_cast<RayCaster*>(this);
    if (o->getUserIndex() == kBodyObject) {
        auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        const btCompoundShape* compound = b->compound.get();
        if (!compound) return false;
        // Child i of the compound and entry i of the body's collider list belong together; the
        // second bound keeps the index valid if the list is shorter.
        for (int i = 0; i < compound->getNumChildShapes() && i < static_cast<int>(b->colliders.size()); ++i) {
            const ColliderRec& c = *b->colliders[static_cast<size_t>(i)];
            if (!ColliderOk(c)) continue;
            btTransform childWorld = o->getWorldTransform() * compound->getChildTransform(i);
            const btCollisionShape* shape = compound->getChildShape(i);
            if (CanCastExactly(shape)) {
                float f;
                btVector3 n;
                // Hit decides the new limit: the best fraction so far, or 1 when every hit is
                // wanted. Equal fractions are let through, and Hit settles the tie.
                if (ExactRayHit(shape, childWorld, from, to, f, n) && f <= self->m_closestHitFraction)
                    self->m_closestHitFraction = self->Hit(c, f, n);
            } else {
                // Results come back through the owner's addSingleResult, so the owner's closest
                // fraction is updated without reading anything from this helper afterwards.
                ChildRay child(*self, i);
                const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
                btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(o), shape, childWorld, child);
            }
        }
        return false;
    }
    if (o->getUserIndex() != kColliderObject) return false;
    auto* c = static_cast<const ColliderRec*>(o->getUserPointer());
    if (!ColliderOk(*c)) return false;
    if (!c->shape || !CanCastExactly(c->shape.get())) return true;  // Bullet's test is exact enough here
    float f;
    btVector3 n;
    if (ExactRayHit(c->shape.get(), o->getWorldTransform(), from, to, f, n) && f <= self->m_closestHitFraction)
        self->m_closestHitFraction = self->Hit(*c, f, n);
    return false;
}

// Receives the hits that Bullet's tests find, including those forwarded by ChildRay. Returning the
// unchanged closest fraction rejects a hit without narrowing the search.
btScalar physics_detail::RayCaster::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
    const ColliderRec* c = w.Resolve(r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
    if (!c || !ColliderOk(*c)) return m_closestHitFraction;
    // A normal given in the object's space is only rotated into the world; translation does not
    // apply to directions.
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = Hit(*c, r.m_hitFraction, n);
    return m_closestHitFraction;
}

namespace {

// The rules of one query. A body is not judged by layer in ObjectOk, because its colliders may sit
// on different layers; ColliderOk checks the layer once the single collider is known.
struct QueryFilter {
    uint32_t mask = Layers::All;
    bool hitTriggers = true;
    const BodyRec* ignore = nullptr;

    bool ObjectOk(const btCollisionObject* o) const {
        if (o->getUserIndex() == kBodyObject) return static_cast<const BodyRec*>(o->getUserPointer()) != ignore;
        if (o->getUserIndex() == kColliderObject) {
            auto* c = static_cast<const ColliderRec*>(o->getUserPointer());
            // A collider with its own collision object can still belong to the ignored body.
            // Without the null check, a query that ignores nothing would drop every collider that
            // has no body, as null equals null.
            if (ignore && c->body == ignore) return false;
            return hitTriggers || !c->trigger;
        }
        return false;
    }
    // Rays filter by the layer of the collider's own object (a child of a body may sit on another layer).
    bool ColliderOk(const ColliderRec* c) const {
        // Also takes the null that Resolve may return and rejects it. Bit n of the mask stands for
        // layer n: with mask 0x100, a collider on layer 8 passes and one on layer 7 does not.
        return c && ((mask >> c->collider->gameObject()->layer()) & 1u) && (hitTriggers || !c->trigger);
    }
};

// The world's setting counts only for UseGlobal; Collide turns triggers on whatever the setting,
// and any other value turns them off. An ignored Rigidbody without a physics record filters
// nothing.
QueryFilter MakeFilter(PhysicsWorld::Impl& w, uint32_t mask, QueryTriggerInteraction q, const Rigidbody* ignore) {
    QueryFilter f;
    f.mask = mask;
    f.hitTriggers = q == QueryTriggerInteraction::Collide ||
                    (q == QueryTriggerInteraction::UseGlobal && w.queriesHitTriggers);
    f.ignore = ignore ? ignore->physicsRecord() : nullptr;
    return f;
}

// Expects a resolved collider and a world-space point and normal. The transform is the body's when
// there is one, so a hit on a child collider reports the moving object, while gameObject stays the
// collider's own.
void Fill(RaycastHit& hit, const ColliderRec* c, const btVector3& point, const btVector3& normal, float distance) {
    hit.collider = c->collider;
    hit.rigidbody = c->body ? c->body->rb : nullptr;
    hit.gameObject = c->collider->gameObject();
    hit.root = hit.gameObject->transform()->root()->gameObject();
    hit.transform = hit.rigidbody ? hit.rigidbody->transform() : c->collider->transform();
    hit.point = FromBt(point);
    // A zero normal is passed on as it is, since normalizing it would divide by zero.
    hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
    hit.distance = distance;
}

// For a compound, Bullet puts the child's index in the triangle index field; -1 means no child was
// named.
int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

struct RayHit {
    const ColliderRec* collider;
    float fraction;
    btVector3 point, normal;
};

// Collects the closest hit (or every hit) that passes the filter. Of equal fractions the first one found
// stays.
struct RayCallback : RayCaster {
    QueryFilter filter;
    bool found = false;
    RayHit best{};
    std::vector<RayHit>* hits = nullptr;  // every hit goes here when given, else only the closest is kept

    RayCallback(PhysicsWorld::Impl& world, const QueryFilter& f, const btVector3& a, const btVector3& b,
                std::vector<RayHit>* every)
        : RayCaster(world, a, b), filter(f), hits(every) {}
    bool ObjectOk(const btCollisionObject* o) const override { return filter.ObjectOk(o); }
    bool ColliderOk(const ColliderRec& c) const override { return filter.ColliderOk(&c); }
    // The return value becomes the caster's new limit. In closest mode, fractions 0.6, 0.4 and 0.4
    // in that order keep the second hit, because a later one must be strictly smaller. When
    // collecting, the limit stays at 1, so nearer hits do not hide farther ones.
    float Hit(const ColliderRec& c, float fraction, const btVector3& normal) override {
        RayHit h{&c, fraction, from.lerp(to, fraction), normal};
        if (hits) {
            hits->push_back(h);
            return 1.0f;  // keep going: every hit
        }
        if (!found || fraction < best.fraction) best = h;
        found = true;
        return best.fraction;
    }
};

// Keeps the closest hit of a swept shape. Only the object is filtered before the sweep test; the
// collider's layer is checked per result, and a rejected result leaves the limit alone so that
// colliders behind it can still be found.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    PhysicsWorld::Impl& w;
    QueryFilter filter;
    const ColliderRec* best = nullptr;
    btVector3 point, normal;

    SweepCallback(PhysicsWorld::Impl& world, const QueryFilter& f) : w(world), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.ObjectOk(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const ColliderRec* c = w.Resolve(r.m_hitCollisionObject, ChildIndex(r.m_localShapeInfo));
        if (!filter.ColliderOk(c)) return m_closestHitFraction;
        // The first accepted hit passes even at the very end of the sweep, where its fraction
        // equals the initial limit of 1.
        if (best && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        best = c;
        m_closestHitFraction = r.m_hitFraction;
        // Despite its name, Bullet gives this point in world coordinates for sweeps, so only the
        // normal may need rotating.
        point = r.m_hitPointLocal;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// Gathers the distinct colliders that touch the probe object. A collider can report several
// contact points, hence the search for it in `found` before adding.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    PhysicsWorld::Impl& w;
    QueryFilter filter;
    const btCollisionObject* probe;
    std::vector<const ColliderRec*> found;

    OverlapCallback(PhysicsWorld::Impl& world, const QueryFilter& f, const btCollisionObject* p)
        : w(world), filter(f), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != probe && filter.ObjectOk(o);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // A positive distance is a near contact with a gap between the shapes, not an overlap.
        if (cp.getDistance() > 0) return 0;
        // Bullet may pass the probe as either side of the pair. The other side's wrapper index is
        // the child index when that side is a compound.
        const btCollisionObjectWrapper* other = a->getCollisionObject() == probe ? b : a;
        const ColliderRec* c = w.Resolve(other->getCollisionObject(), other->m_index);
        if (filter.ColliderOk(c) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
};

// Bullet keeps the pairs its broadphase has already made, so a changed layer matrix alone would
// not reach objects that are already close together. Objects outside the world are skipped.
void RefreshLayerPairs(PhysicsWorld::Impl& w, int a, int b) {
    for (auto& c : w.colliders)
        if (c->inWorld && (c->layer == a || c->layer == b)) w.ResetProxy(c->object.get());
    for (auto& bd : w.bodies)
        if (bd->inWorld && (bd->layer == a || bd->layer == b)) w.ResetProxy(bd->body.get());
}

// A grid query looking at more squares than this goes through Bullet's broadphase tree instead.
constexpr long kMaxGridSquares = 48;

// The ray through the world, as Bullet's broadphase tree would cast it: every object whose leaf the ray
// crosses, each with the caster's filter and exact face test (Bullet's own test for the shapes that need
// it). A ray that cannot hit triggers and reaches only a few squares is answered from the grids instead:
// the static solid colliders by their exact boxes (a ray cannot hit a shape outside its box, and a static
// object's leaf holds its box), the bodies by their leaves themselves. Both give the same objects, so the
// same closest hit (of hits at exactly the same fraction, the one found first).
void Cast(PhysicsWorld::Impl& w, RayCallback& cb) {
    // Queries that collect every hit go through the tree too, however short they are.
    if (!cb.hits && !cb.filter.hitTriggers) {
        const physics_detail::RayGrid& statics = w.StaticRays();
        const physics_detail::RayGrid& bodies = w.BodyLeafRays();
        const physics_detail::RayGrid::Squares underStatics = statics.SquaresOf(cb.from, cb.to);
        const physics_detail::RayGrid::Squares underBodies = bodies.SquaresOf(cb.from, cb.to);
        // The limit applies to both grids together: 20 and 28 squares stay on the grids, 20 and 29
        // go to the tree.
        if (underStatics.count() + underBodies.count() <= kMaxGridSquares) {
            auto visit = [&](const btCollisionObject* o) { return cb.Offer(o); };
            const physics_detail::RayGrid::Segment seg(cb.from, cb.to);
            // Both walks share one callback, so a hit on a static collider already limits the
            // search among the bodies, and at exactly equal fractions the static one stays.
            statics.Query(seg, underStatics, visit);
            bodies.Query(seg, underBodies, visit);
            return;
        }
    }
    // Bullet's broadphase tree walk keeps its stack in the broadphase: one walk at a time.
    if (w.parallelQueries) {
        // One lock shared by all callers of this function. Rays answered from the grids have
        // returned before this point and do not wait for it.
        static std::mutex treeWalk;
        std::lock_guard<std::mutex> lock(treeWalk);
        cb.Cast(*w.world);
        return;
    }
    cb.Cast(*w.world);
}

// The segment a query ray covers, and the world brought up to date: null for a ray without a direction
// or a length (the world is not looked up then). Every ray query measures its ray this way, so they all
// see the same segment.
PhysicsWorld::Impl* RaySegment(const Vec3& origin, const Vec3& direction, float maxDistance, btVector3& from,
                               btVector3& to, float& length) {
    Vec3 dir = direction.Normalized();
    // Written as a negated comparison so that a NaN distance is refused along with zero and
    // negative ones.
    if (dir.SqrMagnitude() == 0 || !(maxDistance > 0)) return nullptr;
    // An infinite or very large distance is cut to kMaxRayDistance. Since the direction has unit
    // length, callers turn a fraction back into a distance with this value: 0.25 of a length of
    // 200 is 50.
    length = std::isfinite(maxDistance) ? std::min(maxDistance, Physics::kMaxRayDistance) : Physics::kMaxRayDistance;
    PhysicsWorld::Impl& w = WorldImpl();
    w.Flush();
    from = ToBt(origin);
    to = ToBt(origin + dir * length);
    return &w;
}

// The closest hit, or (with `all`) every hit nearest first, into `out`.
bool CastRay(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t mask, QueryTriggerInteraction q,
             const Rigidbody* ignore, bool all, RaycastHit* closest, std::vector<RaycastHit>* out) {
    btVector3 from, to;
    float length = 0;
    PhysicsWorld::Impl* world = RaySegment(origin, direction, maxDistance, from, to, length);
    if (!world) return false;
    PhysicsWorld::Impl& w = *world;
    std::vector<RayHit> hits;
    // Passing a list or null selects between collecting and closest mode in RayCallback::Hit.
    RayCallback cb(w, MakeFilter(w, mask, q, ignore), from, to, all ? &hits : nullptr);
    Cast(w, cb);
    if (!all) {
        // On a miss `closest` is not written, so the caller's RaycastHit keeps its old contents.
        if (!cb.found) return false;
        Fill(*closest, cb.best.collider, cb.best.point, cb.best.normal, cb.best.fraction * length);
        return true;
    }
    // Hits arrive in the order objects are visited, not by distance. The stable sort keeps hits at
    // equal fractions in the order they were found.
    std::stable_sort(hits.begin(), hits.end(), [](const RayHit& x, const RayHit& y) { return x.fraction < y.fraction; });
    for (const RayHit& h : hits) {
        RaycastHit hit;
        Fill(hit, h.collider, h.point, h.normal, h.fraction * length);
        out->push_back(hit);
    }
    // Tells whether anything was hit only if `out` was empty on entry, as RaycastAll makes sure.
    return !out->empty();
}

}  // namespace

namespace Physics {

bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
             QueryTriggerInteraction triggers, const Rigidbody* ignore) {
    return CastRay(origin, direction, maxDistance, layerMask, triggers, ignore, false, &hit, nullptr);
}

bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
             QueryTriggerInteraction triggers, const Rigidbody* ignore) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers, ignore);
}

std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                                   QueryTriggerInteraction triggers, const Rigidbody* ignore) {
    std::vector<RaycastHit> hits;
    CastRay(origin, direction, maxDistance, layerMask, triggers, ignore, true, nullptr, &hits);
    return hits;
}

// A cheap test before a real ray. It looks at the leaves of the bodies and at neither layers,
// triggers nor exact shapes, so true means only that a body may be in the way.
bool RayNearBody(const Vec3& origin, const Vec3& direction, float maxDistance, const Rigidbody* ignore) {
    // The ray Raycast would cast; a body it can hit has a leaf the ray crosses (see Cast).
    btVector3 from, to;
    float length = 0;
    PhysicsWorld::Impl* world = RaySegment(origin, direction, maxDistance, from, to, length);
    if (!world) return false;
    PhysicsWorld::Impl& w = *world;
    // Stays null when nothing is ignored or the body has no record; then every body in the grid
    // counts.
    const btCollisionObject* own = ignore && ignore->physicsRecord() ? ignore->physicsRecord()->body.get() : nullptr;
    const physics_detail::RayGrid& bodies = w.BodyLeafRays();
    const physics_detail::RayGrid::Squares squares = bodies.SquaresOf(from, to);
    if (squares.count() > kMaxGridSquares) return true;  // a long ray: not worth the look
    return bodies.Any(physics_detail::RayGrid::Segment(from, to), squares,
                      [own](const btCollisionObject* o) { return o != own; });
}

bool Linecast(const Vec3& start, const Vec3& end, RaycastHit& hit, uint32_t layerMask,
              QueryTriggerInteraction triggers, const Rigidbody* ignore) {
    // The segment's own length is the limit, so nothing beyond `end` is hit. Equal points have no
    // direction and return false.
    return Raycast(start, end - start, hit, (end - start).Magnitude(), layerMask, triggers, ignore);
}

// Sweeps a sphere and reports the first collider it touches. The distance is how far the centre
// travels, not how far away the hit point is: a sphere of radius 0.5 dropped from 10 above a floor
// reports about 9.5. `hit` is untouched on a miss.
bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit, float maxDistance,
                uint32_t layerMask, QueryTriggerInteraction triggers, const Rigidbody* ignore) {
    Vec3 dir = direction.Normalized();
    if (dir.SqrMagnitude() == 0 || !(maxDistance > 0) || !(radius > 0)) return false;
    float length = std::isfinite(maxDistance) ? std::min(maxDistance, kMaxRayDistance) : kMaxRayDistance;
    PhysicsWorld::Impl& w = WorldImpl();
    w.Flush();
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * length));
    SweepCallback cb(w, MakeFilter(w, layerMask, triggers, ignore));
    w.world->convexSweepTest(&sphere, from, to, cb, 0.0f);
    if (!cb.best) return false;
    Fill(hit, cb.best, cb.point, cb.normal, cb.m_closestHitFraction * length);
    return true;
}

std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                     QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    if (!(radius > 0)) return out;
    PhysicsWorld::Impl& w = WorldImpl();
    w.Flush();
    btSphereShape sphere(radius);
    // The probe is a temporary object that is not added to the world. It only points to the
    // sphere, which therefore has to outlive the contact test.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapCallback cb(w, MakeFilter(w, layerMask, triggers, nullptr), &probe);
    w.world->contactTest(&probe, cb);
    // Sorting by id gives callers an order that does not depend on how Bullet happened to visit
    // the objects.
    std::sort(cb.found.begin(), cb.found.end(), [](const ColliderRec* a, const ColliderRec* b) { return a->id < b->id; });
    for (const ColliderRec* c : cb.found) out.push_back(c->collider);
    return out;
}

// Out-of-range layers are ignored. The matrix is kept symmetric, so both rows change together:
// ignoring layers 8 and 9 clears bit 9 in row 8 and bit 8 in row 9. The proxies are refreshed
// last, once the new matrix is in place.
void IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || b < 0 || a >= Layers::Count || b >= Layers::Count) return;
    PhysicsWorld::Impl& w = WorldImpl();
    auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
    if (ignore) {
        w.layerMatrix[ua] &= ~Layers::Mask(b);
        w.layerMatrix[ub] &= ~Layers::Mask(a);
    } else {
        w.layerMatrix[ua] |= Layers::Mask(b);
        w.layerMatrix[ub] |= Layers::Mask(a);
    }
    RefreshLayerPairs(w, a, b);
}

// An invalid layer reads as not ignored, although GetLayerCollisionMask gives 0 for it, which
// means it collides with nothing.
bool GetIgnoreLayerCollision(int a, int b) {
    if (a < 0 || b < 0 || a >= Layers::Count || b >= Layers::Count) return false;
    return !WorldImpl().Collides(a, b);
}

uint32_t GetLayerCollisionMask(int layer) {
    if (layer < 0 || layer >= Layers::Count) return 0;
    return WorldImpl().layerMatrix[static_cast<size_t>(layer)];
}

void IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b || a == b) return;
    PhysicsWorld::Impl& w = WorldImpl();
    // Ordering the two addresses gives (a, b) and (b, a) the same key, so a pair can be restored
    // with its arguments swapped.
    std::pair<const Object*, const Object*> key{std::min<const Object*>(a, b), std::max<const Object*>(a, b)};
    if (ignore) w.ignoredPairs.insert(key);
    else w.ignoredPairs.erase(key);
    w.Flush();
    for (Collider* c : {a, b}) {
        ColliderRec* r = c->physicsRecord();
        if (!r) continue;
        // A collider with its own object in the world has that proxy reset. One that is part of a
        // body's compound has no proxy of its own, so the whole body's is reset instead.
        if (r->inWorld) w.ResetProxy(r->object.get());
        else if (r->body && r->body->inWorld) w.ResetProxy(r->body->body.get());
    }
}

Vec3 gravity() { return FromBt(WorldImpl().gravity); }

// Gravity is held twice: gravity() reads the copy in Impl, while Bullet simulates with its own.
// Both have to be set together.
void SetGravity(const Vec3& g) {
    PhysicsWorld::Impl& w = WorldImpl();
    w.gravity = ToBt(g);
    w.world->setGravity(w.gravity);
}

bool queriesHitTriggers() { return WorldImpl().queriesHitTriggers; }
// Affects later queries that pass UseGlobal; MakeFilter reads it anew for each query.
void SetQueriesHitTriggers(bool hit) { WorldImpl().queriesHitTriggers = hit; }

// Flush goes first, so that PushTransforms works on a world that already includes pending changes.
void SyncTransforms() {
    PhysicsWorld::Impl& w = WorldImpl();
    w.Flush();
    w.PushTransforms(0.0f);
}

}  // namespace Physics
