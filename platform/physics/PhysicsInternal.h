#pragma once
// Inside the physics module only: the Bullet objects behind the components. Game code never sees this.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RayGrid.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TriangleGrid.h"
#include "platform/physics/WheelCollider.h"

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

namespace physics_detail {

struct BodyRec;

// What a Bullet collision object stands for: user index 1 = one collider (static or trigger), 2 = a body.
enum ObjectKind { kColliderObject = 1, kBodyObject = 2 };

struct ColliderRec {
    PhysicsWorld::Impl* world = nullptr;
    Collider* collider = nullptr;
    Transform* transform = nullptr;  // the collider's, read every step (an object keeps its transform)
    Ref<Collider> ref;
    uint64_t id = 0;                // enable order within the world; sorts every callback
    BodyRec* body = nullptr;        // the body it belongs to, or null (static)
    bool trigger = false;
    int layer = 0;                  // the layer its contacts are filtered by
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btStridingMeshInterface> mesh;  // triangle data of a mesh shape
    std::vector<float> heights;                       // height data of a terrain shape (world units)
    std::unique_ptr<btCollisionObject> object;        // own object: static colliders and triggers
    std::unique_ptr<TriangleGrid> triangles;          // a static solid mesh's triangles by square, for short rays
    btTransform shapeOffset = btTransform::getIdentity();  // shape frame relative to the object's pose
    Vec3 lastPos, lastScale{1, 1, 1};
    Quat lastRot;
    uint32_t lastChange = 0;        // the transform's change count when the pose was last compared
    bool changeSeen = false;
    bool needsShape = true;
    bool inWorld = false;
};

struct WheelRec {
    PhysicsWorld::Impl* world = nullptr;
    WheelCollider* wheel = nullptr;
    Ref<WheelCollider> ref;
    uint64_t id = 0;
    BodyRec* body = nullptr;
    float lastHitDistance = -1.0f;  // this step's cast, for the pose after the step
    // The wheel's world rotation, up axis and mount point as the pose update after the last step read
    // them from its transform. The next step's cast reuses them while the transform's change count and
    // `center` are what they were then: whatever moved the car or the wheel in between makes them stale.
    bool mountKept = false;
    uint32_t mountChange = 0;
    Vec3 mountCenter;     // `center` the mount was taken for
    Quat mountRot;
    Vec3 mountUp;
    Vec3 mountPoint;
    // Quat::AngleAxis of the steering about the local up axis and of the spin about the local right axis,
    // kept for the angle (its bits) they were made for: a straight or still wheel makes none per step.
    // Bits 0 stand for +0 degrees, whose turn is the identity.
    uint32_t steerBits = 0, spinBits = 0;
    Quat steerTurn, spinTurn;
    // This step's suspension cast, made for every wheel before any wheel pushes its body (CastWheels).
    const ColliderRec* castHit = nullptr;
    float castFraction = 1.0f;
    btVector3 castNormal{0, 0, 0};
};

struct BodyRec {
    PhysicsWorld::Impl* world = nullptr;
    Rigidbody* rb = nullptr;
    Ref<Rigidbody> ref;
    uint64_t id = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderRec*> colliders;  // solid colliders, in compound child order
    std::vector<ColliderRec*> triggers;   // triggers riding on the body
    std::vector<WheelRec*> wheels;
    bool dirty = true;                    // compound or mass properties need rebuilding
    bool inWorld = false;
    Vec3 com;                             // centre of mass in the object's local axes (unscaled)
    // Settings as last applied, to notice changes of the component's plain fields.
    float mass = -1;
    bool kinematic = false, useGravity = true;
    RigidbodyConstraints constraints;
    int layer = -1;
    btVector3 inertiaPerKg{1, 1, 1};      // principal moments per kilogram, before freezing
    // The pose written into the transform after the last step; a different transform means a teleport.
    Vec3 writtenPos;
    Quat writtenRot;
    bool hasMoveTarget = false;
    Vec3 movePos;
    Quat moveRot;
    bool hasMovePos = false, hasMoveRot = false;
    btVector3 preVel, preAngVel;          // velocities before the step (collision relative speeds)

    // Object pose <-> centre-of-mass pose.
    btTransform ObjectToBody(const Vec3& pos, const Quat& rot) const {
        return ToBt(pos, rot) * btTransform(btQuaternion::getIdentity(), ToBt(com));
    }
    void BodyToObject(Vec3& pos, Quat& rot) const {
        btTransform t = body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-com));
        pos = FromBt(t.getOrigin());
        rot = FromBt(t.getRotation());
    }
};

struct PairKey {
    uint64_t a, b;  // collider ids, a < b
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

struct PairState {
    ColliderRec* a = nullptr;
    ColliderRec* b = nullptr;
    bool trigger = false;
    std::vector<ContactPoint> pointsA;  // as seen by a (normal pointing towards a)
    btVector3 relVelA{0, 0, 0};         // a relative to b, before the step
    float impulse = 0;
    btVector3 normalA{0, 0, 0};
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
    using ColliderRec = physics_detail::ColliderRec;
    using BodyRec = physics_detail::BodyRec;
    using WheelRec = physics_detail::WheelRec;

    Impl();
    ~Impl();

    // ---- registration (components call these from OnEnable / OnDisable)
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void AddWheel(WheelCollider* w);
    void RemoveWheel(WheelCollider* w);
    void RefreshCollider(Collider* c);

    // ---- structure and pose sync
    void Flush();                     // applies pending structure changes
    void PushTransforms(float dt);    // teleports, kinematic moves, moved statics, riding triggers
    void ApplySettings(BodyRec& b);   // mass, gravity, constraints, kinematic flag, layer
    void RebuildBody(BodyRec& b);
    void BuildShape(ColliderRec& c);
    void AddOwnObject(ColliderRec& c);
    void RemoveOwnObject(ColliderRec& c);
    void AddBodyToWorld(BodyRec& b);
    void RemoveBodyFromWorld(BodyRec& b);
    Rigidbody* FindBodyFor(const Transform* t) const;
    int FilterGroupFor(bool dynamic) const;
    void Step(float dt);
    void StepWheels(BodyRec& b, float dt);
    // Every wheel's suspension cast of this step, body by body on the worker threads: a cast reads only
    // the world as the last step left it (poses, the ray grids, shapes) and writes only its own wheel's
    // record, and the forces that follow are applied in body order by StepWheels. Bullet's ray tests are
    // read-only queries on a world that is not being stepped, which is all this does in parallel.
    void CastWheels();
    std::vector<BodyRec*> wheelBodies;  // bodies with wheels this step, in body order
    // Every wheel body's StepWheels, after the casts. A body's wheel forces touch only that body unless
    // one of its wheels stands on another dynamic body (which then takes the reaction, and whose own
    // wheels' parked grip reads the forces on it so far): with no such wheel the bodies are independent
    // and go on the worker threads; otherwise they go one after the other in body order.
    void PushWheels(float dt);
    // Whether some wheel's cast of this step hit a dynamic body.
    bool WheelOnDynamicBody() const;
    // The grids wheel casts read: static solid colliders (rebuilt after one is added, removed or moved)
    // and bodies (rebuilt once per step, after the poses went in).
    const physics_detail::RayGrid& StaticRays();
    const physics_detail::RayGrid& BodyRays();
    // Bodies by the volumes of their leaves in the broadphase tree, as they are between steps (scene
    // queries read it); rebuilt after anything moved a body's leaf.
    const physics_detail::RayGrid& BodyLeafRays();
    void LeavesMoved() { ++leafEpoch; }
    void UpdateWheelPoses(BodyRec* b, float dt);
    void DeliverContacts();
    // A pair of objects the broadphase found, one of them a trigger: each convex piece of one is tested
    // against each of the other as volumes (inside or not, no contact points) and the touching collider
    // pairs go to `triggerTouches`. False, with nothing recorded, when a shape is not convex (a mesh or a
    // terrain); Bullet's narrow phase then handles the pair as it does a solid one.
    bool TestTriggerPair(const btCollisionObject* o0, const btCollisionObject* o1);
    void ResetProxy(btCollisionObject* o);

    // ---- lookups
    ColliderRec* Resolve(const btCollisionObject* o, int childIndex) const;
    BodyRec* BodyOf(const btCollisionObject* o) const;
    bool Collides(int layerA, int layerB) const { return (layerMatrix[layerA] >> layerB) & 1u; }

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::vector<std::unique_ptr<ColliderRec>> colliders;  // enable order
    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<std::unique_ptr<WheelRec>> wheels;
    // Touching after the last step, sorted by key. Vectors kept across steps (with the one built during a
    // step and the contact scratch below), so that a steady race allocates nothing here.
    std::vector<std::pair<physics_detail::PairKey, physics_detail::PairState>> pairs, nextPairs, sparePairs;
    struct ContactRecord {
        physics_detail::PairKey key;
        uint32_t seq;  // manifold and point order, which sums and first points follow
        int manifold, point;
        physics_detail::ColliderRec *a, *b;
        bool swap, trigger;
    };
    std::vector<ContactRecord> contactRecords;
    // Trigger volumes that overlap a collider in this step's collision detection, by collider.
    std::vector<std::pair<physics_detail::ColliderRec*, physics_detail::ColliderRec*>> triggerTouches;
    std::set<std::pair<const Object*, const Object*>> ignoredPairs;      // IgnoreCollision, by collider
    std::array<uint32_t, Layers::Count> layerMatrix{};
    uint64_t nextId = 1;
    bool reattach = false;       // some collider or wheel may belong to a different body now
    bool structureDirty = false; // something waits for Flush
    bool stepping = false;
    // Between ParallelWorkBegins and ParallelWorkEnds: worker threads may be querying, the world stays as
    // it is. RefusedInParallel logs a change asked for then (once per kind) and says whether to refuse it.
    bool parallelQueries = false;
    bool RefusedInParallel(const char* what);
    bool queriesHitTriggers = true;
    btVector3 gravity{0, -9.81f, 0};
    Stats stats;
    physics_detail::RayGrid staticRays, bodyRays, bodyLeafRays;
    bool staticRaysDirty = true;
    uint64_t leafEpoch = 1, bodyLeafRaysEpoch = 0;
};

namespace physics_detail {
// Bullet casts rays against convex shapes iteratively: on big boxes it misses flat faces by up to a
// centimetre, or misses them altogether. Boxes and hulls are therefore cast exactly against their faces.
bool CanCastExactly(const btCollisionShape* shape);
// Exact hit of the ray from -> to on a box or hull placed at `world`: fraction 0..1 and world normal.
// Whether two convex shapes placed in the world share any point (touching counts): boxes by their
// separating axes, other convex shapes by the distance between them less their margins.
bool ConvexOverlap(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb);
bool ExactRayHit(const btCollisionShape* shape, const btTransform& world, const btVector3& from,
                 const btVector3& to, float& fraction, btVector3& normal);

// A ray through the world: exact on boxes and hulls, Bullet's own test on the rest. Subclasses say which
// objects and colliders count and collect the hits.
struct RayCaster : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& w;
    btVector3 from, to;
    RayCaster(const PhysicsWorld::Impl& world, const btVector3& a, const btVector3& b) : w(world), from(a), to(b) {}
    virtual bool ObjectOk(const btCollisionObject* o) const = 0;
    virtual bool ColliderOk(const ColliderRec& c) const = 0;
    // One hit that passed the filters; returns the fraction beyond which later hits are not wanted.
    virtual float Hit(const ColliderRec& c, float fraction, const btVector3& normal) = 0;

    // Final, so that Offer and the test of a compound child reach them without a virtual call; a caster
    // changes what it accepts through ObjectOk and ColliderOk.
    bool needsCollision(btBroadphaseProxy* proxy) const final;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) final;
    void Cast(btCollisionWorld& world) { world.rayTest(from, to, *this); }
    // One object a grid query found, handled as Bullet's broadphase walk handles it: the filter, then the
    // object's own test (from its triangle grid when it has one and the ray is short, else Bullet's, with
    // the ray's ends made into transforms only then). False once nothing can be closer, which ends the
    // query.
    bool Offer(const btCollisionObject* o);
};

// The world of the current engine, or null when it has none.
PhysicsWorld::Impl* FindWorldImpl();
// The world of the current engine, created when missing.
PhysicsWorld::Impl& WorldImpl();
}  // namespace physics_detail
