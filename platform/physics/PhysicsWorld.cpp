/*
 * Mirrors colliders, rigidbodies and wheels into a Bullet world, steps it, writes the resulting
 * poses back to the transforms and tells components about contacts. Registration creates records
 * and raises dirty flags; Flush later attaches colliders to bodies, builds shapes and rebuilds
 * compounds. A solid collider on a body becomes a child of that body's compound, while static
 * colliders and triggers get collision objects of their own. Step runs Flush, PushTransforms,
 * settings and drag, wheels, Bullet, the write-back and then DeliverContacts, and that order
 * matters. The records own the Bullet objects and shapes, and the components point back to them
 * through rec_.
 */
#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

namespace {

// Contact points further apart than this are not touching (Bullet keeps points a little beyond contact).
constexpr float kTouchDistance = 0.01f;

// What the pair filter needs to know about a collision object, whichever kind of record stands
// behind it. An object with neither user index keeps the defaults and so counts as a static solid
// on layer 0.
struct ObjectInfo {
    int layer = 0;
    bool trigger = false;
    bool dynamic = false;  // a simulated body
    bool moving = false;   // a body (dynamic or kinematic) or a trigger riding on one
    const BodyRec* body = nullptr;
    // Set only for an object that stands for a single collider; a body's object stands for its
    // whole list, so it leaves this null.
    const ColliderRec* collider = nullptr;
};

// The user index says which record type the user pointer holds, so it has to be checked before the
// cast. AddBody and AddOwnObject set the two together.
ObjectInfo InfoOf(const btCollisionObject* o) {
    ObjectInfo i;
    if (o->getUserIndex() == kBodyObject) {
        auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        // A negative layer counts as layer 0, so the matrix lookup is not handed a negative index
        // from a body.
        i.layer = b->layer < 0 ? 0 : b->layer;
        i.dynamic = !b->kinematic;
        i.moving = true;
        i.body = b;
    } else if (o->getUserIndex() == kColliderObject) {
        auto* c = static_cast<const ColliderRec*>(o->getUserPointer());
        i.layer = c->layer;
        i.trigger = c->trigger;
        i.moving = c->body != nullptr;
        i.body = c->body;
        i.collider = c;
    }
    return i;
}

// Exact comparison is intended: the stored poses are read back from the transform after writing,
// so an untouched transform gives the same numbers again and any difference means that something
// moved it.
bool PoseEqual(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool RotEqual(const Quat& a, const Quat& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// The layer matrix, the caster's own body and IgnoreCollision pairs decide which pairs Bullet tests.
struct Filter : btOverlapFilterCallback {
    PhysicsWorld::Impl* impl;
    explicit Filter(PhysicsWorld::Impl* i) : impl(i) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        ObjectInfo a = InfoOf(o0), b = InfoOf(o1);
        // Two static colliders both have a null body, hence the first test; without it they would
        // pass for parts of one body.
        if (a.body && a.body == b.body) return false;  // a body and the triggers riding on it
        if (a.trigger && b.trigger) return false;
        // Without a dynamic side, a pair matters only if it has a trigger and something that
        // moves. A kinematic body against a static wall is refused, a kinematic body against a
        // static trigger is kept, and a static collider inside a static trigger is refused.
        if (!a.dynamic && !b.dynamic && !((a.trigger || b.trigger) && (a.moving || b.moving))) return false;
        if (!impl->Collides(a.layer, b.layer)) return false;
        if (!impl->ignoredPairs.empty()) {
            // A body's object stands for several colliders, so it is expanded to its list. One
            // ignored pair among them refuses the whole object pair, because the broadphase knows
            // the body only as one object.
            auto collidersOf = [](const ObjectInfo& i, std::vector<const Object*>& out) {
                if (i.collider) out.push_back(i.collider->collider);
                else if (i.body)
                    for (auto* c : i.body->colliders) out.push_back(c->collider);
            };
            std::vector<const Object*> ca, cb;
            collidersOf(a, ca);
            collidersOf(b, cb);
            // The key is ordered by address, smaller first, so the lookup does not depend on which
            // side Bullet names first.
            for (auto* x : ca)
                for (auto* y : cb)
                    if (impl->ignoredPairs.count({std::min(x, y), std::max(x, y)})) return false;
        }
        return true;
    }
};

// Bullet's world, with its per-step walks over every collision object cut down to the objects that can
// matter, still in the world's own order: the box update, the saving of kinematic poses and the island
// bookkeeping (below) skip the static colliders. Those are put to sleep when added and nothing wakes
// them (waking a static object takes a forced activation, which only AddOwnObject does, right after
// adding it), so the box update had nothing to do for them; they are no bodies, so they have no
// kinematic pose to save; and the island walks gave them the same values every step, which they get
// once when listed.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c);

    // Each override that adds or removes something clears listed_, so the next Awake call walks
    // the world again. A new way of changing the world's contents must do the same, or the lists
    // would keep pointers to removed objects.
    void addCollisionObject(btCollisionObject* o, int group, int mask) override {
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
        listed_ = false;
    }
    void removeCollisionObject(btCollisionObject* o) override {
        btDiscreteDynamicsWorld::removeCollisionObject(o);
        listed_ = false;
    }
    void addRigidBody(btRigidBody* b) override {
        btDiscreteDynamicsWorld::addRigidBody(b);
        listed_ = false;
    }
    void addRigidBody(btRigidBody* b, int group, int mask) override {
        btDiscreteDynamicsWorld::addRigidBody(b, group, mask);
        listed_ = false;
    }
    void removeRigidBody(btRigidBody* b) override {
        btDiscreteDynamicsWorld::removeRigidBody(b);
        listed_ = false;
    }

    // Goes through the short list unless the force flag is set; the constructor of Impl turns that
    // flag off. A sleeping static object is therefore not visited, and whoever moves one has to
    // call updateSingleAabb itself.
    void updateAabbs() override {
        if (m_forceUpdateAllAabbs) return btDiscreteDynamicsWorld::updateAabbs();
        for (btCollisionObject* o : Awake())
            if (o->isActive()) updateSingleAabb(o);
    }
    void saveKinematicState(btScalar dt) override {
        // Called for its side effect: it refills bodies_ if the world has changed since the last
        // listing.
        Awake();
        for (btRigidBody* b : bodies_)
            if (b->getActivationState() != ISLAND_SLEEPING && b->isKinematicObject()) b->saveKinematicState(dt);
    }

    // All objects but the sleeping static colliders, in world order.
    const std::vector<btCollisionObject*>& Awake() {
        // The list is made on first use, not when an object is added. AddOwnObject puts a static
        // object to sleep only after adding it, and listing it at once would take it for awake.
        if (listed_) return awake_;
        listed_ = true;
        awake_.clear();
        bodies_.clear();
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            btRigidBody* b = btRigidBody::upcast(o);
            if (b) bodies_.push_back(b);
            // Bodies are listed whatever their state, and so are triggers riding on a body, which
            // are kinematic and not static. What is left out is a static non-body that sleeps.
            if (b || !o->isStaticObject() || o->getActivationState() != ISLAND_SLEEPING) {
                awake_.push_back(o);
                continue;
            }
            // What Bullet's island walks leave on a static object at the end of every step.
            o->setIslandTag(-1);
            o->setCompanionId(-2);
            o->setHitFraction(1);
        }
        return awake_;
    }

private:
    // True while awake_ and bodies_ match the contents of the world.
    bool listed_ = false;
    std::vector<btCollisionObject*> awake_;
    std::vector<btRigidBody*> bodies_;  // in world order
};

// Bullet's island bookkeeping, line for line, over the world's awake objects: a static object takes no
// part in the islands (it only had its tag, solver id and hit fraction reset, see above).
class IslandManager : public btSimulationIslandManager {
public:
    explicit IslandManager(DynamicsWorld& w) : world_(w) {}
    // Numbers the simulated objects from 0 without gaps, since the tag serves as the object's
    // index in the union-find. With objects dynamic, kinematic, dynamic the tags given are 0, none
    // and 1, and the union-find gets two elements.
    void updateActivationState(btCollisionWorld* colWorld, btDispatcher* dispatcher) override {
        int index = 0;
        for (btCollisionObject* o : world_.Awake()) {
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(1);
        }
        // The elements must exist before findUnions joins them by tag.
        initUnionFind(index);
        findUnions(dispatcher, colWorld);
    }
    // Counts in the same order as updateActivationState, so index again means the same object. If
    // the list changed between the two walks, objects would be given the islands of others.
    void storeIslandActivationState(btCollisionWorld*) override {
        int index = 0;
        for (btCollisionObject* o : world_.Awake()) {
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();  // where buildIslands finds it
                o->setCompanionId(-1);
                ++index;
            } else {
                o->setIslandTag(-1);
                o->setCompanionId(-2);
            }
        }
    }

private:
    DynamicsWorld& world_;
};

DynamicsWorld::DynamicsWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                             btCollisionConfiguration* c)
    : btDiscreteDynamicsWorld(d, b, s, c) {
    // The world frees its island manager as it made it: aligned memory, destroyed in place.
    bool split = m_islandManager->getSplitIslands();
    // The base constructor has already made a manager, which must be destroyed before its memory
    // is freed. The replacement is allocated in the same way, because the base class will free it
    // as if it were its own.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(IslandManager), 16)) IslandManager(*this);
    // The setting belongs to the manager that was replaced, so it is carried over by hand.
    m_islandManager->setSplitIslands(split);
}

// The dispatcher of this world: pairs with a trigger are tested as volumes (TriggerOverlap.cpp) instead
// of going through Bullet's contact generation, which a volume that only tells inside from outside does
// not need. Such pairs get no collision algorithm and no manifold; the solver never used theirs.
struct Dispatcher : btCollisionDispatcher {
    PhysicsWorld::Impl* impl;
    Dispatcher(btCollisionConfiguration* c, PhysicsWorld::Impl* i) : btCollisionDispatcher(c), impl(i) {
        // Bullet calls this for the overlapping pairs it dispatches. It is a static function, so
        // it gets back to impl by casting the dispatcher; the cast holds because the callback is
        // set on this type alone.
        setNearCallback(&Dispatcher::Near);
    }
    static void Near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        bool trigger = ((o0->getCollisionFlags() | o1->getCollisionFlags()) &
                        btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        // A pair that already has a collision algorithm stays on Bullet's route, so one pair does
        // not change methods halfway.
        if (trigger && !pair.m_algorithm) {
            if (!d.needsCollision(o0, o1)) return;
            // A true answer means that the pair has been dealt with as volumes. On false it falls
            // through to Bullet's contact generation, and DeliverContacts then finds it among the
            // manifolds instead of in triggerTouches.
            if (static_cast<Dispatcher&>(d).impl->TestTriggerPair(o0, o1)) return;
        }
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
    }
};

}  // namespace

// ---------------------------------------------------------------- the system

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defined here rather than in the header because destroying the unique_ptr needs the complete Impl
// type.
PhysicsWorld::~PhysicsWorld() = default;

// Scene queries and forces ask for the world many times a step; the engine answers system lookups from
// a slot per type, so this costs no search.
PhysicsWorld& PhysicsWorld::Get() { return *Engine::current()->GetOrAddSystem<PhysicsWorld>(); }

// Unlike Get, this creates nothing: it gives null when there is no engine or the system has not
// been added, which suits callers that may run during shutdown.
PhysicsWorld* PhysicsWorld::Find() {
    Engine* e = Engine::current();
    return e ? e->GetSystem<PhysicsWorld>() : nullptr;
}

PhysicsWorld::Impl* physics_detail::FindWorldImpl() {
    PhysicsWorld* w = PhysicsWorld::Find();
    return w ? &w->impl() : nullptr;
}

PhysicsWorld::Impl& physics_detail::WorldImpl() { return PhysicsWorld::Get().impl(); }

void PhysicsWorld::PhysicsStep(float dt) { impl_->Step(dt); }

// Brings everything that is built on demand up to date before the flag goes up, because from then
// on RefusedInParallel turns such rebuilding away. Flush comes first, as it may add or remove the
// objects that the two ray grids are built from.
void PhysicsWorld::ParallelWorkBegins() {
    Impl& w = *impl_;
    w.Flush();
    w.StaticRays();
    w.BodyLeafRays();
    w.parallelQueries = true;
}

void PhysicsWorld::ParallelWorkEnds() { impl_->parallelQueries = false; }

// Returns true if the caller must give up its change. Outside parallel work it answers before
// taking the lock. Several workers may be refused at once, hence the mutex, and the set lets each
// kind of refusal be logged once instead of on each call.
bool PhysicsWorld::Impl::RefusedInParallel(const char* what) {
    if (!parallelQueries) return false;
    static std::mutex mutex;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> lock(mutex);
    if (told.insert(what).second)
        Log::Error("Physics: {} while vehicles' steps run on the worker threads was refused; the world stays as "
                   "the last step left it until they are done",
                   what);
    return true;
}

// The records keep a copy of the layer, and Bullet asks the filter when a pair forms, not at each
// step. So the copy is updated first and then the proxy is reset, which makes Bullet form the
// object's pairs anew under the new layer.
void PhysicsWorld::LayerChanged(GameObject& go) {
    Impl& w = *impl_;
    // Colliders with objects of their own filter by their object's layer, compound bodies by the body's.
    for (auto& c : w.colliders)
        if (c->collider->gameObject() == &go) {
            c->layer = go.layer();
            if (c->inWorld) w.ResetProxy(c->object.get());
        }
    for (auto& b : w.bodies)
        if (b->rb->gameObject() == &go) {
            b->layer = go.layer();
            if (b->inWorld) w.ResetProxy(b->body.get());
        }
}

// Counts from the records at the time of the call. A solid collider on a body is in neither
// collider count: a body with three solid colliders and one trigger adds one body and one trigger.
PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s = impl_->stats;
    s.bodies = static_cast<int>(impl_->bodies.size());
    s.staticColliders = 0;
    s.triggers = 0;
    for (auto& c : impl_->colliders) {
        if (c->trigger) ++s.triggers;
        else if (!c->body) ++s.staticColliders;
    }
    s.wheels = static_cast<int>(impl_->wheels.size());
    // Touching collider pairs, trigger pairs included, not single contact points.
    s.contacts = static_cast<int>(impl_->pairs.size());
    return s;
}

// ---------------------------------------------------------------- world set-up

PhysicsWorld::Impl::Impl() {
    // The parts are made in the order in which they need each other: the dispatcher takes the
    // configuration, and the world takes all four by plain pointer, so they must outlive it.
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<Dispatcher>(config.get(), this);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(gravity);
    // Static objects are put to sleep and their boxes updated only when they move.
    world->setForceUpdateAllAabbs(false);
    filter = std::make_unique<Filter>(this);
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    for (int a = 0; a < Layers::Count; ++a) layerMatrix[static_cast<size_t>(a)] = Layers::All;
    // Clears the bits in both directions so that the matrix stays symmetric. IgnoreCollision is
    // itself in the list and thus does not collide with itself either; layers outside the list
    // keep their bits against it.
    for (int l : {Layers::Default, Layers::TransparentFX, Layers::IgnoreRaycast, Layers::IgnoreCollision}) {
        layerMatrix[Layers::IgnoreCollision] &= ~Layers::Mask(l);
        layerMatrix[static_cast<size_t>(l)] &= ~Layers::Mask(Layers::IgnoreCollision);
    }
}

PhysicsWorld::Impl::~Impl() {
    // Objects leave the world while it still exists, and the world goes before the records that
    // own the bodies and shapes it points to.
    for (auto& b : bodies)
        if (b->inWorld) world->removeRigidBody(b->body.get());
    for (auto& c : colliders)
        if (c->inWorld) world->removeCollisionObject(c->object.get());
    world.reset();
    // Components may outlive the world, so their record pointers are cleared. One that has gone is
    // recognised by its Ref no longer giving the stored raw pointer, and is not touched.
    for (auto& b : bodies) {
        if (b->rb && b->ref.get() == b->rb) b->rb->rec_ = nullptr;
    }
    for (auto& c : colliders)
        if (c->ref.get() == c->collider) c->collider->rec_ = nullptr;
    for (auto& w : wheels)
        if (w->ref.get() == w->wheel) w->wheel->rec_ = nullptr;
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::Impl::AddCollider(Collider* c) {
    // A second registration is ignored, so enabling twice does not make two records.
    if (c->rec_) return;
    auto r = std::make_unique<ColliderRec>();
    r->world = this;
    r->collider = c;
    r->transform = c->transform();
    r->ref = c;
    // Ids rise in order of registration and are shared by colliders, bodies and wheels. They order
    // the lists of a body and the keys of contact pairs, which keeps results independent of memory
    // addresses.
    r->id = nextId++;
    r->trigger = c->isTrigger;
    r->layer = c->gameObject()->layer();
    // The record's address stays valid when the vector grows, because the vector moves the
    // unique_ptr and not the record.
    c->rec_ = r.get();
    colliders.push_back(std::move(r));
    // The owning body is not looked up here; Flush does that for all colliders together, when the
    // hierarchy is next needed.
    reattach = true;
    structureDirty = true;
}

void PhysicsWorld::Impl::RemoveCollider(Collider* c) {
    ColliderRec* r = c->rec_;
    if (!r) return;
    if (r->inWorld) RemoveOwnObject(*r);
    // The collider may be a solid or a trigger, so it is taken out of both lists. The body is
    // marked dirty because its compound was built with this collider's shape.
    if (BodyRec* b = r->body) {
        std::erase(b->colliders, r);
        std::erase(b->triggers, r);
        b->dirty = true;
        structureDirty = true;
    }
    // Pairs hold plain pointers to records and must not outlast them. With the pair gone,
    // DeliverContacts sends no Exit for it either.
    std::erase_if(pairs, [r](const auto& kv) { return kv.second.a == r || kv.second.b == r; });
    c->rec_ = nullptr;
    std::erase_if(colliders, [r](const std::unique_ptr<ColliderRec>& x) { return x.get() == r; });
}

void PhysicsWorld::Impl::RefreshCollider(Collider* c) {
    ColliderRec* r = c->rec_;
    if (!r) return;
    // The shape is only marked here and rebuilt in Flush, so several changes to one collider
    // before the next step cost one rebuild.
    r->needsShape = true;
    r->trigger = c->isTrigger;
    reattach = true;  // a collider that became a trigger moves between the body's lists
    structureDirty = true;
}

void PhysicsWorld::Impl::AddBody(Rigidbody* rb) {
    if (rb->rec_) return;
    auto b = std::make_unique<BodyRec>();
    b->world = this;
    b->rb = rb;
    b->ref = rb;
    b->id = nextId++;
    b->layer = rb->gameObject()->layer();
    // Made with a mass of 1 and no shape or motion state; RebuildBody and ApplySettings put in the
    // real values.
    b->body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, nullptr));
    b->body->setUserIndex(kBodyObject);
    b->body->setUserPointer(b.get());
    // Bodies do not fall asleep, so a velocity or force set on one takes effect without waking it
    // first.
    b->body->setActivationState(DISABLE_DEACTIVATION);
    // Bullet would otherwise overwrite the body's gravity with the world's when adding it, and
    // ApplySettings decides gravity for each body.
    b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Bullet's own damping stays off because Step applies drag itself; having both would slow the
    // body twice.
    b->body->setDamping(0, 0);
    b->body->setSleepingThresholds(0, 0);
    b->preVel = b->preAngVel = btVector3(0, 0, 0);
    rb->rec_ = b.get();
    bodies.push_back(std::move(b));
    reattach = true;
    structureDirty = true;
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody* rb) {
    BodyRec* b = rb->rec_;
    if (!b) return;
    // Must come before the colliders lose their body pointer, because RemoveBodyFromWorld finds
    // the contact pairs to drop by that pointer.
    if (b->inWorld) RemoveBodyFromWorld(*b);
    // Solid colliders had no object of their own. Without a body they count as static, and the
    // next Flush gives them one, unless it finds another body further up the hierarchy.
    for (ColliderRec* c : b->colliders) c->body = nullptr;
    // Triggers are in the world as kinematic objects. They are taken out so that Flush adds them
    // again with the flags that fit their new state.
    for (ColliderRec* c : b->triggers) {
        if (c->inWorld) RemoveOwnObject(*c);
        c->body = nullptr;
    }
    for (WheelRec* w : b->wheels) w->body = nullptr;
    rb->rec_ = nullptr;
    std::erase_if(bodies, [b](const std::unique_ptr<BodyRec>& x) { return x.get() == b; });
    reattach = true;
    structureDirty = true;
}

void PhysicsWorld::Impl::AddWheel(WheelCollider* w) {
    if (w->rec_) return;
    auto r = std::make_unique<WheelRec>();
    r->world = this;
    r->wheel = w;
    r->ref = w;
    r->id = nextId++;
    w->rec_ = r.get();
    wheels.push_back(std::move(r));
    reattach = true;
    structureDirty = true;
}

void PhysicsWorld::Impl::RemoveWheel(WheelCollider* w) {
    WheelRec* r = w->rec_;
    if (!r) return;
    // The body is not marked dirty, since its compound is built from colliders and wheels have no
    // part in it.
    if (r->body) std::erase(r->body->wheels, r);
    w->rec_ = nullptr;
    std::erase_if(wheels, [r](const std::unique_ptr<WheelRec>& x) { return x.get() == r; });
}

// Climbs from the object itself towards the root and returns the nearest registered rigidbody. One
// without a record is passed over, so a collider under it can belong to a body higher up.
Rigidbody* PhysicsWorld::Impl::FindBodyFor(const Transform* t) const {
    for (; t; t = t->parent()) {
        std::vector<Rigidbody*> rbs;
        t->gameObject()->GetComponents(rbs);
        for (Rigidbody* rb : rbs)
            if (rb->physicsRecord()) return rb;
    }
    return nullptr;
}

// ---------------------------------------------------------------- structure

void PhysicsWorld::Impl::Flush() {
    // Cheap when nothing has changed, so it can be called ahead of anything that needs the world
    // up to date.
    if (!structureDirty) return;
    // Returns with structureDirty still set, so the change is not lost but made by the first Flush
    // after the parallel work.
    if (RefusedInParallel("a change of the world's colliders or bodies")) return;
    structureDirty = false;
    if (reattach) {
        reattach = false;
        for (auto& cp : colliders) {
            ColliderRec& c = *cp;
            Rigidbody* rb = FindBodyFor(c.collider->transform());
            BodyRec* want = rb ? rb->physicsRecord() : nullptr;
            // The body may be right while the list is wrong, which happens when a collider has
            // been switched between solid and trigger. A collider that RebuildBody dropped for
            // lack of a shape is also found unlisted here and attached again.
            bool listedRight = want && std::find(c.trigger ? want->triggers.begin() : want->colliders.begin(),
                                                 c.trigger ? want->triggers.end() : want->colliders.end(),
                                                 &c) != (c.trigger ? want->triggers.end() : want->colliders.end());
            if (want == c.body && (!want || listedRight)) continue;
            if (c.body) {
                std::erase(c.body->colliders, &c);
                std::erase(c.body->triggers, &c);
                c.body->dirty = true;
            }
            // An own object has different flags and activation depending on whether it has a body,
            // so it is removed here and added afresh in the next loop.
            if (c.inWorld) RemoveOwnObject(c);
            c.body = want;
            if (want) {
                auto& list = c.trigger ? want->triggers : want->colliders;
                // Inserted by id, so the order is that of registration however often colliders are
                // attached: 5 goes between 3 and 7. The compound's child indices and the choice of
                // the body's material follow this order.
                list.insert(std::upper_bound(list.begin(), list.end(), &c,
                                             [](ColliderRec* x, ColliderRec* y) { return x->id < y->id; }),
                            &c);
                want->dirty = true;
            }
        }
        // The same attachment for wheels, with a single list and nothing to rebuild.
        for (auto& wp : wheels) {
            WheelRec& w = *wp;
            Rigidbody* rb = FindBodyFor(w.wheel->transform());
            BodyRec* want = rb ? rb->physicsRecord() : nullptr;
            if (want == w.body) continue;
            if (w.body) std::erase(w.body->wheels, &w);
            w.body = want;
            if (want) {
                auto& list = want->wheels;
                list.insert(std::upper_bound(list.begin(), list.end(), &w,
                                             [](WheelRec* x, WheelRec* y) { return x->id < y->id; }),
                            &w);
            }
        }
    }
    // Runs after attachment because both the need for an own object and its flags depend on
    // c.body, and before the bodies because RebuildBody puts these shapes into its compounds.
    for (auto& cp : colliders) {
        ColliderRec& c = *cp;
        if (c.needsShape) {
            // The object still points to the old shape, so it leaves the world before BuildShape
            // replaces it.
            if (c.inWorld) RemoveOwnObject(c);
            BuildShape(c);
            c.needsShape = false;
            if (c.body && !c.trigger) c.body->dirty = true;
        }
        // A solid collider on a body is represented by the body's compound; an object of its own
        // would put it in the world twice.
        bool ownObject = !c.body || c.trigger;
        if (ownObject && !c.inWorld && c.shape) AddOwnObject(c);
    }
    for (auto& b : bodies)
        if (b->dirty) RebuildBody(*b);
}

void PhysicsWorld::Impl::AddOwnObject(ColliderRec& c) {
    // The object is kept when it is removed from the world and used again, so everything that can
    // change is set anew below.
    if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setUserIndex(kColliderObject);
        c.object->setUserPointer(&c);
    }
    c.object->setCollisionShape(c.shape.get());
    // A static solid mesh answers short rays from a grid of its triangles, built once per shape.
    if (!c.body && !c.trigger && !c.triangles && c.shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
        c.triangles = std::make_unique<TriangleGrid>();
        // If Build turns the mesh down, the pointer is cleared again, so a non-null triangles
        // means a grid that is ready for use.
        if (!c.triangles->Build(*static_cast<btBvhTriangleMeshShape*>(c.shape.get()))) c.triangles.reset();
    }
    Transform* t = c.collider->transform();
    c.lastPos = t->position();
    c.lastRot = t->rotation();
    // The offset is multiplied on the right, so it applies in the collider's own frame and turns
    // with it.
    c.object->setWorldTransform(ToBt(c.lastPos, c.lastRot) * c.shapeOffset);
    // Three cases: a static solid, a static trigger without contact response, and a trigger riding
    // on a body, which is kinematic and also without response. Flush asks for an own object on a
    // body only for triggers, so the last line can replace the flags outright.
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (c.body) flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    c.object->setFriction(c.collider->material.dynamicFriction);
    c.object->setRestitution(c.collider->material.bounciness);
    c.layer = c.collider->gameObject()->layer();
    // Group and mask let everything through, because with an overlap callback set Bullet leaves
    // the decision to Filter.
    world->addCollisionObject(c.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    // Static objects sleep: Bullet then leaves their boxes alone and tests them only against awake ones.
    c.object->forceActivationState(c.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // The step passes over sleeping objects when it updates boxes, so this box has to be made
    // right by hand.
    world->updateSingleAabb(c.object.get());
    c.inWorld = true;
    // The grid of static colliders was built from the old set of objects and is rebuilt at its
    // next use.
    staticRaysDirty = true;
}

void PhysicsWorld::Impl::RemoveOwnObject(ColliderRec& c) {
    if (!c.inWorld) return;
    world->removeCollisionObject(c.object.get());
    c.inWorld = false;
    staticRaysDirty = true;
    // Forgetting the pairs means no Exit is sent, and a touch that still exists after the object
    // is added again starts over with Enter.
    std::erase_if(pairs, [&c](const auto& kv) { return kv.second.a == &c || kv.second.b == &c; });
}

void PhysicsWorld::Impl::AddBodyToWorld(BodyRec& b) {
    if (b.inWorld) return;
    LeavesMoved();
    world->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    b.inWorld = true;
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyRec& b) {
    if (!b.inWorld) return;
    LeavesMoved();
    world->removeRigidBody(b.body.get());
    b.inWorld = false;
    // Drops the pairs of the body's solid colliders only. Triggers riding on it are separate
    // objects that stay in the world, so their touches go on undisturbed.
    std::erase_if(pairs, [&b](const auto& kv) {
        return (kv.second.a->body == &b && !kv.second.a->trigger) || (kv.second.b->body == &b && !kv.second.b->trigger);
    });
}

// Gives the object a new broadphase proxy, which throws away its cached pairs and has the filter
// asked again. An object without a handle is not in the world and needs nothing.
void PhysicsWorld::Impl::ResetProxy(btCollisionObject* o) {
    if (!o || !o->getBroadphaseHandle()) return;
    LeavesMoved();
    world->refreshBroadphaseProxy(o);
    // Static colliders sleep and are skipped by the step's box update; bodies and riding triggers
    // get their boxes there.
    if (o->getUserIndex() == kColliderObject && !static_cast<ColliderRec*>(o->getUserPointer())->body)
        world->updateSingleAabb(o);
}

void PhysicsWorld::Impl::RebuildBody(BodyRec& b) {
    b.dirty = false;
    // Kept across the rebuild and set again below, so that a moving body which gains or loses a
    // collider carries on at the same speed.
    btVector3 vel = b.body->getLinearVelocity(), angVel = b.body->getAngularVelocity();
    if (b.inWorld) RemoveBodyFromWorld(b);

    Transform* bt = b.rb->transform();
    Vec3 bodyPos = bt->position();
    Quat bodyRot = bt->rotation();
    // Poses are taken relative to the body's object, so the compound does not depend on where the
    // body stands at the time of the rebuild.
    btTransform bodyInv = ToBt(bodyPos, bodyRot).inverse();

    // Child poses relative to the body's object; the centre of mass comes from them unless it is given.
    std::vector<btTransform> local;
    Vec3 centroid;
    float volume = 0;
    for (ColliderRec* c : b.colliders) {
        Transform* t = c->collider->transform();
        btTransform rel = bodyInv * ToBt(t->position(), t->rotation()) * c->shapeOffset;
        local.push_back(rel);
        if (c->shape) {
            btVector3 lo, hi;
            c->shape->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 e = hi - lo;
            float v = std::max(1e-6f, e.x() * e.y() * e.z());
            centroid += FromBt(rel.getOrigin()) * v;
            volume += v;
        }
    }
    // Without shapes the volume is 0, and the centre of mass falls back to the object's origin
    // instead of dividing by zero.
    if (b.rb->centerOfMass_.automatic) b.com = volume > 0 ? centroid / volume : Vec3{};
    else b.com = b.rb->centerOfMass_.value;

    b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.colliders.size()));
    // Bullet takes a body's origin as its centre of mass, so the children are shifted the other
    // way. With the centre at (0, 0.5, 0), a child at that same place ends up at the compound's
    // origin.
    btTransform comInv(btQuaternion::getIdentity(), ToBt(-b.com));
    float friction = 0.6f, restitution = 0.0f;
    bool materialSet = false;
    for (size_t i = 0; i < b.colliders.size(); ++i) {
        ColliderRec* c = b.colliders[i];
        // Index i still matches local here, because the list is trimmed only after the loop. With
        // colliders A, B and C where B has no shape, the children are A = 0 and C = 1, and the
        // trimmed list has the same indices, which Resolve relies on.
        if (!c->shape) continue;
        b.compound->addChildShape(comInv * local[i], c->shape.get());
        // A Bullet body has one friction and one restitution, so the first collider with a shape
        // sets them for the whole compound. Without any, 0.6 and 0 remain.
        if (!materialSet) {
            friction = c->collider->material.dynamicFriction;
            restitution = c->collider->material.bounciness;
            materialSet = true;
        }
    }
    // Compound children must be in collider order for index lookups: skipped shapeless colliders would
    // shift them, so shapeless ones are moved out of the list.
    std::erase_if(b.colliders, [](ColliderRec* c) { return !c->shape; });

    btVector3 inertia(0, 0, 0);
    // Keeps the division for the inertia per kilogram and Bullet's inverse mass finite when the
    // mass is zero or negative.
    float m = std::max(1e-4f, b.rb->mass);
    if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(m, inertia);
    // A body without colliders (or a flat one) still needs some inertia.
    float minI = m * 0.01f;
    // The floor is one hundredth of the mass on each axis: a body of mass 1000 gets at least 10. A
    // zero would be read by Bullet as an axis that cannot turn.
    inertia.setValue(std::max(inertia.x(), minI), std::max(inertia.y(), minI), std::max(inertia.z(), minI));
    // Stored per unit of mass so that a new mass needs no rebuild. An inertia of 200 at mass 1000
    // is kept as 0.2, and at mass 1500 ApplySettings makes 300 of it.
    b.inertiaPerKg = inertia / m;

    b.body->setCollisionShape(b.compound.get());
    b.body->setFriction(friction);
    b.body->setRestitution(restitution);
    b.body->setWorldTransform(b.ObjectToBody(bodyPos, bodyRot));
    // Bullet measures a kinematic body's velocity from this transform to the world transform, so a
    // difference left by the rebuild would look like movement.
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    b.body->setLinearVelocity(vel);
    b.body->setAngularVelocity(angVel);
    b.mass = -1;  // force the mass properties to be applied
    // Recorded as the pose last agreed with the transform; otherwise PushTransforms would take the
    // rebuild for a move made by code.
    b.writtenPos = bodyPos;
    b.writtenRot = bodyRot;
    // Fast cars must not tunnel through thin planks.
    btVector3 lo, hi;
    b.compound->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 ext = hi - lo;
    // The thinnest side decides, since that is the way a body slips through something. For extents
    // of 4, 1.2 and 1.8 it is 1.2, so the swept test starts at 0.6 of movement in a step, with a
    // sphere of radius 0.48.
    float minExtent = b.compound->getNumChildShapes() ? std::max(0.05f, std::min({ext.x(), ext.y(), ext.z()})) : 0.1f;
    b.body->setCcdMotionThreshold(minExtent * 0.5f);
    b.body->setCcdSweptSphereRadius(minExtent * 0.4f);
    // Applied while the body is out of the world, so that Bullet adds it with its kinematic flag
    // and mass already in place.
    ApplySettings(b);
    AddBodyToWorld(b);
}

// Carries the component's fields over to Bullet. Step calls it for each body in the world, so
// fields can be changed freely between steps, and the costlier parts run only when their value
// differs from the stored copy.
void PhysicsWorld::Impl::ApplySettings(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    bool kinematicChanged = rb.isKinematic != b.kinematic;
    // The body is taken out and added again because the filter treats kinematic and dynamic bodies
    // differently, and existing pairs were decided under the old state.
    if (kinematicChanged) {
        bool wasIn = b.inWorld;
        if (wasIn) RemoveBodyFromWorld(b);
        b.kinematic = rb.isKinematic;
        int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setCollisionFlags(flags);
        // No real mass equals -1, so the block below runs even if the mass itself is unchanged; a
        // kinematic body needs mass 0 and a dynamic one its own.
        b.mass = -1;
        if (wasIn) AddBodyToWorld(b);
    }
    if (rb.mass != b.mass || !(rb.constraints == b.constraints)) {
        b.mass = rb.mass;
        b.constraints = rb.constraints;
        float m = std::max(1e-4f, rb.mass);
        if (b.kinematic) {
            body.setMassProps(0, btVector3(0, 0, 0));
        } else {
            body.setMassProps(m, b.inertiaPerKg * m);
            // A frozen rotation axis gets an inverse inertia of zero, so no torque can turn the
            // body about it. These are the body's own axes, while the linear factor below works
            // along the world's.
            btVector3 inv = body.getInvInertiaDiagLocal();
            if (rb.constraints.freezeRotationX) inv.setX(0);
            if (rb.constraints.freezeRotationY) inv.setY(0);
            if (rb.constraints.freezeRotationZ) inv.setZ(0);
            body.setInvInertiaDiagLocal(inv);
        }
        body.setLinearFactor(btVector3(rb.constraints.freezePositionX ? 0.0f : 1.0f,
                                       rb.constraints.freezePositionY ? 0.0f : 1.0f,
                                       rb.constraints.freezePositionZ ? 0.0f : 1.0f));
        // The world-space inertia is derived from the local values just changed and would
        // otherwise stay old until Bullet next updates it.
        body.updateInertiaTensor();
    }
    if (rb.useGravity != b.useGravity || kinematicChanged) b.useGravity = rb.useGravity;
    // Set on each call, so a change of the world's gravity arrives with the next step. It follows
    // the mass because Bullet turns the acceleration into a force with it.
    body.setGravity(b.useGravity && !b.kinematic ? gravity : btVector3(0, 0, 0));
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::Impl::PushTransforms(float dt) {
    LeavesMoved();
    for (auto& cp : colliders) {
        ColliderRec& c = *cp;
        if (!c.inWorld) continue;
        Transform* t = c.transform;
        // Static scenery that nothing moved since the last step: its transform says so without a compare.
        if (!c.body && c.changeSeen && t->changeCount() == c.lastChange) continue;
        c.lastChange = t->changeCount();
        c.changeSeen = true;
        Vec3 p = t->position();
        Quat r = t->rotation();
        // Taken without comparing poses, since the body they ride on usually moves with each step.
        if (c.body) {
            // Triggers riding on a body follow it.
            c.object->setWorldTransform(ToBt(p, r) * c.shapeOffset);
            world->updateSingleAabb(c.object.get());
            continue;
        }
        // The change count can rise without a different world pose, for instance when a value is
        // set to what it already was. Such a collider must not cause the static ray grid to be
        // rebuilt.
        if (PoseEqual(p, c.lastPos) && RotEqual(r, c.lastRot)) continue;
        Vec3 s = t->lossyScale();
        // The scale is built into the shape, so a new one needs a new shape. The object leaves the
        // world first, because it points to the shape being replaced, and AddOwnObject stores the
        // new pose.
        if (!PoseEqual(s, c.lastScale)) {
            RemoveOwnObject(c);
            BuildShape(c);
            AddOwnObject(c);
            continue;
        }
        c.lastPos = p;
        c.lastRot = r;
        c.object->setWorldTransform(ToBt(p, r) * c.shapeOffset);
        world->updateSingleAabb(c.object.get());
        staticRaysDirty = true;
    }
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        if (!b.inWorld) continue;
        Transform* t = b.rb->transform();
        if (b.kinematic) {
            // A requested move wins over the transform, separately for position and rotation, and
            // is used once. With only a position requested, the rotation still comes from the
            // transform.
            Vec3 p = b.hasMovePos ? b.movePos : t->position();
            Quat r = b.hasMoveRot ? b.moveRot : t->rotation();
            b.hasMovePos = b.hasMoveRot = false;
            // Bullet derives the kinematic body's velocity from its previous pose to this one.
            b.body->setWorldTransform(b.ObjectToBody(p, r));
            t->SetPosition(p);
            t->SetRotation(r);
            // Read back instead of copying p, as the transform may return slightly different
            // numbers after storing a pose, and the comparison is exact.
            b.writtenPos = t->position();
            b.writtenRot = t->rotation();
            continue;
        }
        Vec3 p = t->position();
        Quat r = t->rotation();
        if (b.hasMovePos || b.hasMoveRot) {
            if (b.hasMovePos) p = b.movePos;
            if (b.hasMoveRot) r = b.moveRot;
            b.hasMovePos = b.hasMoveRot = false;
        } else if (PoseEqual(p, b.writtenPos) && RotEqual(r, b.writtenRot)) {
            continue;
        }
        // Moved by code: a teleport that keeps the velocity.
        b.body->setWorldTransform(b.ObjectToBody(p, r));
        // Moved along with the world transform so that the jump is not taken for motion to be
        // smoothed or measured.
        b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
        world->updateSingleAabb(b.body.get());
        t->SetPosition(p);
        t->SetRotation(r);
        b.writtenPos = t->position();
        b.writtenRot = t->rotation();
    }
    (void)dt;
}

const physics_detail::RayGrid& PhysicsWorld::Impl::StaticRays() {
    // Rebuilt on first use after a change, so moving many static colliders costs one rebuild.
    // During parallel work the refusal leaves the existing grid in use; ParallelWorkBegins has
    // brought it up to date beforehand.
    if ((staticRaysDirty || !staticRays.built()) && !RefusedInParallel("moving static colliders")) {
        staticRaysDirty = false;
        std::vector<const btCollisionObject*> objects;
        for (auto& cp : colliders)
            if (cp->inWorld && !cp->body && !cp->trigger && cp->object) objects.push_back(cp->object.get());
        staticRays.Build(objects, 8.0f);
    }
    return staticRays;
}

// Built at most once between two clearings: Step clears it after pushing the transforms, and the
// first query afterwards builds it from the new poses.
const physics_detail::RayGrid& PhysicsWorld::Impl::BodyRays() {
    if (!bodyRays.built()) {
        // Keeps its capacity between calls, so regular rebuilding needs no new memory once it has
        // grown.
        thread_local std::vector<const btCollisionObject*> objects;
        objects.clear();
        for (auto& bp : bodies)
            if (bp->inWorld) objects.push_back(bp->body.get());
        bodyRays.Build(objects, 4.0f);
    }
    return bodyRays;
}

// Has no cleared state but compares counters: a grid whose number differs from leafEpoch was built
// before the bodies last changed.
const physics_detail::RayGrid& PhysicsWorld::Impl::BodyLeafRays() {
    if (bodyLeafRaysEpoch != leafEpoch && !RefusedInParallel("moving bodies")) {
        bodyLeafRaysEpoch = leafEpoch;
        thread_local std::vector<const btCollisionObject*> objects;
        objects.clear();
        for (auto& bp : bodies)
            if (bp->inWorld) objects.push_back(bp->body.get());
        bodyLeafRays.Build(objects, 8.0f, physics_detail::RayGrid::Boxes::Leaf);
    }
    return bodyLeafRays;
}

// Advances the world by exactly dt. A zero or negative dt does nothing, which also keeps it out of
// the divisions further on.
void PhysicsWorld::Impl::Step(float dt) {
    if (dt <= 0 || RefusedInParallel("a physics step")) return;
    stepping = true;
    Flush();
    PushTransforms(dt);
    // Cleared only after the transforms are pushed, so a grid made from earlier poses is not used
    // for the coming step.
    bodyRays.Clear();
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        if (!b.inWorld) continue;
        ApplySettings(b);
        if (b.kinematic) continue;
        btRigidBody& body = *b.body;
        Rigidbody& rb = *b.rb;
        // Dividing by 1 + drag * dt cannot turn the velocity round, however large the drag. With
        // drag 0.5 and dt 0.02 the factor is 1 / 1.01, about 0.990.
        btVector3 v = body.getLinearVelocity() * (1.0f / (1.0f + std::max(0.0f, rb.drag) * dt));
        btVector3 w = body.getAngularVelocity() * (1.0f / (1.0f + std::max(0.0f, rb.angularDrag) * dt));
        float cap = std::max(0.0f, rb.maxAngularVelocity);
        // Compares squares first, so the root is taken only when needed and the length is above
        // zero when dividing. With a cap of 7 and a speed of 14, w is halved; a cap of 0 stops the
        // rotation.
        if (w.length2() > cap * cap) w *= cap / w.length();
        body.setLinearVelocity(v);
        body.setAngularVelocity(w);
        // Remembered from before the solver runs, because contacts report the speed at which
        // things met and not the one left after the impact.
        b.preVel = v;
        b.preAngVel = w;
    }
    CastWheels();
    PushWheels(dt);

    // Filled by the trigger tests inside stepSimulation and read by DeliverContacts, so it must be
    // empty before each step.
    triggerTouches.clear();
    // With zero substeps allowed, Bullet takes one step of the length given instead of dividing
    // the time into fixed ones.
    world->stepSimulation(dt, 0, dt);
    LeavesMoved();

    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        if (!b.inWorld || b.kinematic) continue;
        btRigidBody& body = *b.body;
        Rigidbody& rb = *b.rb;
        btVector3 w = body.getAngularVelocity();
        float cap = std::max(0.0f, rb.maxAngularVelocity);
        // The cap is applied again because contacts and other forces in the step may have added
        // spin.
        if (w.length2() > cap * cap) body.setAngularVelocity(w * (cap / w.length()));
        Vec3 p;
        Quat r;
        b.BodyToObject(p, r);
        Transform* t = rb.transform();
        t->SetPosition(p);
        t->SetRotation(r);
        // Read back after writing, so the next PushTransforms recognises the pose as its own and
        // does not treat it as a teleport.
        b.writtenPos = t->position();
        b.writtenRot = t->rotation();
    }
    // On this thread: spread over the workers, the poses cost more in cache traffic than they save.
    for (BodyRec* b : wheelBodies) UpdateWheelPoses(b, dt);
    UpdateWheelPoses(nullptr, dt);
    ++stats.steps;
    stepping = false;
    // Comes last, with poses written back and stepping already false, so callbacks see the
    // finished state and may change the world.
    DeliverContacts();
}

// ---------------------------------------------------------------- contacts

ColliderRec* PhysicsWorld::Impl::Resolve(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<const BodyRec*>(o->getUserPointer());
    if (b->colliders.empty()) return nullptr;
    if (childIndex < 0 || childIndex >= static_cast<int>(b->colliders.size())) return b->colliders.front();
    return b->colliders[static_cast<size_t>(childIndex)];
}

// Gives null for a trigger riding on a body too, because that is an object of its own.
BodyRec* PhysicsWorld::Impl::BodyOf(const btCollisionObject* o) const {
    if (o->getUserIndex() == kBodyObject) return static_cast<BodyRec*>(o->getUserPointer());
    return nullptr;
}

namespace {

// A copy of a pair for the callbacks, holding Refs instead of record pointers, since a callback
// may destroy a collider and with it the record.
struct ContactEvent {
    enum Kind { Enter, Stay, Exit } kind;
    bool trigger;
    Ref<Collider> a, b;
    Ref<Rigidbody> bodyA, bodyB;
    std::vector<ContactPoint> pointsA;  // as seen by a
    Vec3 relVelA;
    Vec3 impulseA;
};

// Components that hear about a collider's contacts: those of its object and of the body's object.
void Targets(Collider* c, Rigidbody* body, std::vector<Ref<Component>>& out) {
    out.clear();
    auto add = [&out](GameObject* go) {
        for (auto& comp : go->components())
            if (comp->isActiveAndEnabled()) out.emplace_back(comp.get());
    };
    add(c->gameObject());
    if (body && body->gameObject() != c->gameObject()) add(body->gameObject());
}

void Describe(Collision& col, Collider* other, Rigidbody* otherBody, const std::vector<ContactPoint>& pts,
              const Vec3& relVel, const Vec3& impulse) {
    col.collider = other;
    col.rigidbody = otherBody;
    col.gameObject = other->gameObject();
    // The transform is that of the body if there is one, while gameObject stays the object of the
    // collider that was hit.
    col.transform = otherBody ? otherBody->transform() : other->transform();
    col.relativeVelocity = relVel;
    col.impulse = impulse;
    col.contacts.assign(pts.begin(), pts.end());
}

}  // namespace

// Turns the contacts of the step into Enter, Stay and Exit calls in three stages: collect and sort
// the touching points, merge them into pairs and compare these with the previous step's, then call
// the components from copies.
void PhysicsWorld::Impl::DeliverContacts() {
    // The touching points of this step, grouped by collider pair: records sorted by pair, then in manifold
    // and point order, so every sum and "first point" is taken in the order the manifolds give them.
    contactRecords.clear();
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int nc = m->getNumContacts();
        if (nc == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        bool triggerPair = ((o0->getCollisionFlags() | o1->getCollisionFlags()) &
                            btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        for (int j = 0; j < nc; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Solid pairs may be up to kTouchDistance apart, triggers must really overlap: a gap
            // of 0.005 counts as a touch for the first and not for the second.
            if (pt.getDistance() > (triggerPair ? 0.0f : kTouchDistance)) continue;
            ColliderRec* c0 = Resolve(o0, pt.m_index0);
            ColliderRec* c1 = Resolve(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // The collider with the lower id becomes a, so a pair has the same key whichever way
            // round Bullet reports it. With ids 12 and 5 the key is {5, 12} and swap records that
            // a was the second body.
            bool swap = c1->id < c0->id;
            ColliderRec* a = swap ? c1 : c0;
            ColliderRec* b = swap ? c0 : c1;
            // The running number settles the order of equal keys below, as std::sort alone does
            // not keep it.
            contactRecords.push_back({{a->id, b->id}, static_cast<uint32_t>(contactRecords.size()), i, j, a, b, swap,
                                      triggerPair});
        }
    }
    // Trigger volumes found overlapping during the step's collision detection: no manifold, no points.
    for (auto [c0, c1] : triggerTouches) {
        bool swap = c1->id < c0->id;
        ColliderRec* a = swap ? c1 : c0;
        ColliderRec* b = swap ? c0 : c1;
        contactRecords.push_back({{a->id, b->id}, static_cast<uint32_t>(contactRecords.size()), -1, -1, a, b, swap,
                                  true});
    }
    std::sort(contactRecords.begin(), contactRecords.end(), [](const ContactRecord& x, const ContactRecord& y) {
        return x.key < y.key || (!(y.key < x.key) && x.seq < y.seq);
    });
    // Entries of nextPairs are reused in place, keeping their point vectors' room.
    size_t count = 0;
    for (size_t r = 0; r < contactRecords.size(); ++r) {
        const ContactRecord& rec = contactRecords[r];
        bool volume = rec.manifold < 0;  // a trigger overlap without a manifold
        btPersistentManifold* m = volume ? nullptr : dispatcher->getManifoldByIndexInternal(rec.manifold);
        // Records of one pair are neighbours after sorting, so a larger key than the last one
        // starts a new pair.
        if (r == 0 || contactRecords[r - 1].key < rec.key) {
            // The first entries are last step's leftovers from the swap at the end; once they run
            // out, spare ones are taken before new ones are made.
            if (count == nextPairs.size()) {
                if (sparePairs.empty()) {
                    nextPairs.emplace_back();
                } else {
                    nextPairs.push_back(std::move(sparePairs.back()));
                    sparePairs.pop_back();
                }
            }
            auto& [key, s] = nextPairs[count++];
            key = rec.key;
            s.pointsA.clear();
            s.a = rec.a;
            s.b = rec.b;
            s.trigger = rec.trigger;
            s.impulse = 0;
            s.normalA = btVector3(0, 0, 0);
            s.relVelA = btVector3(0, 0, 0);
            // An overlap without a manifold has no point to measure at, so its relative velocity
            // stays zero.
            if (volume) continue;
            const btManifoldPoint& pt = m->getContactPoint(rec.point);
            const btCollisionObject* oa = rec.swap ? m->getBody1() : m->getBody0();
            const btCollisionObject* ob = rec.swap ? m->getBody0() : m->getBody1();
            // Velocity at the point is the linear part plus spin times distance from the centre of
            // mass. Dynamic bodies use the values saved before the step, kinematic ones Bullet's
            // derived velocity, and static objects count as still.
            auto pointVel = [this](const btCollisionObject* o, const btVector3& p) {
                BodyRec* br = BodyOf(o);
                if (!br || br->kinematic) return br ? br->body->getVelocityInLocalPoint(p - br->body->getCenterOfMassPosition())
                                                    : btVector3(0, 0, 0);
                return br->preVel + br->preAngVel.cross(p - br->body->getCenterOfMassPosition());
            };
            btVector3 p = pt.getPositionWorldOnB();
            s.relVelA = pointVel(oa, p) - pointVel(ob, p);
        }
        PairState& s = nextPairs[count - 1].second;
        // Trigger callbacks are handed only the other collider, so points and impulses are not
        // gathered for them.
        if (rec.trigger) continue;
        const btManifoldPoint& pt = m->getContactPoint(rec.point);
        ContactPoint cp;
        // Bullet's normal on B points from B towards A.
        btVector3 normalTowardsA = rec.swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
        // Takes the point on b's surface in both cases: when swapped, b is the body that Bullet
        // calls A.
        cp.point = FromBt(rec.swap ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB());
        cp.normal = FromBt(normalTowardsA);
        cp.separation = pt.getDistance();
        cp.thisCollider = rec.a->collider;
        cp.otherCollider = rec.b->collider;
        s.pointsA.push_back(cp);
        s.impulse += pt.getAppliedImpulse();
        // Adds up impulses along the normals, pointing towards a. Two points with impulses 3 and 2
        // and the normal (0, 1, 0) give (0, 5, 0).
        s.normalA += normalTowardsA * pt.getAppliedImpulse();
    }
    // Surplus entries are set aside before the erase, so the room in their point vectors can be
    // used when there are more pairs again.
    for (size_t k = count; k < nextPairs.size(); ++k) sparePairs.push_back(std::move(nextPairs[k]));
    nextPairs.erase(nextPairs.begin() + static_cast<long>(count), nextPairs.end());

    // Scratch kept from step to step (entries reused in place); callbacks never run another delivery.
    thread_local std::vector<ContactEvent> events;
    thread_local std::vector<Ref<Component>> targets;
    thread_local Collision toA, toB;
    size_t eventCount = 0;
    // Reuses event slots beyond eventCount, so every field has to be written here or a value from
    // an earlier delivery would show through.
    auto addEvent = [&](ContactEvent::Kind k, const PairState& s) {
        if (eventCount == events.size()) events.emplace_back();
        ContactEvent& e = events[eventCount++];
        e.kind = k;
        e.trigger = s.trigger;
        e.a = s.a->collider;
        e.b = s.b->collider;
        e.bodyA = s.a->body ? s.a->body->rb : nullptr;
        e.bodyB = s.b->body ? s.b->body->rb : nullptr;
        e.pointsA.assign(s.pointsA.begin(), s.pointsA.end());
        e.relVelA = FromBt(s.relVelA);
        e.impulseA = FromBt(s.normalA);
    };
    // Walks two lists sorted by key side by side. With {1,4} and {2,3} before and {2,3} and {2,9}
    // now, the result is Exit for {1,4}, Stay for {2,3} and Enter for {2,9}.
    auto prev = pairs.begin();
    for (auto& [key, s] : nextPairs) {
        while (prev != pairs.end() && prev->first < key) {
            addEvent(ContactEvent::Exit, prev->second);
            ++prev;
        }
        bool existed = prev != pairs.end() && !(key < prev->first);
        if (existed) ++prev;
        addEvent(existed ? ContactEvent::Stay : ContactEvent::Enter, s);
    }
    for (; prev != pairs.end(); ++prev) addEvent(ContactEvent::Exit, prev->second);
    // The new pairs become the reference for the next step and the old ones the storage to be
    // filled then. This happens before any callback, so removals made by callbacks act on the
    // current list.
    std::swap(pairs, nextPairs);
    // The events have their own copies by now. A later Exit therefore carries no points, but still
    // the relative velocity and impulse of the last step in which the pair touched.
    for (auto& [key, s] : pairs) s.pointsA.clear();

    // Callbacks may switch objects off (which removes their colliders from `pairs`): only Refs from here on.
    for (size_t i = 0; i < eventCount; ++i) {
        ContactEvent& e = events[i];
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) continue;
        // An Exit is delivered even if a collider has been switched off since, so that whoever
        // heard the Enter can clean up; Enter and Stay are dropped.
        if (e.kind != ContactEvent::Exit && (!a->isActiveAndEnabled() || !b->isActiveAndEnabled())) continue;
        Rigidbody* ba = e.bodyA.get();
        Rigidbody* bb = e.bodyB.get();
        if (e.trigger) {
            Targets(a, ba, targets);
            for (auto& t : targets)
                if (Component* c = t.get()) {
                    if (e.kind == ContactEvent::Enter) c->OnTriggerEnter(b);
                    else if (e.kind == ContactEvent::Stay) c->OnTriggerStay(b);
                    else c->OnTriggerExit(b);
                }
            // The callbacks on a's side may have destroyed either collider, so both are checked
            // again before b's side is told.
            if (!e.b.get() || !e.a.get()) continue;
            Targets(b, bb, targets);
            for (auto& t : targets)
                if (Component* c = t.get()) {
                    if (e.kind == ContactEvent::Enter) c->OnTriggerEnter(a);
                    else if (e.kind == ContactEvent::Stay) c->OnTriggerStay(a);
                    else c->OnTriggerExit(a);
                }
            continue;
        }
        Describe(toA, b, bb, e.pointsA, e.relVelA, e.impulseA);
        // The second collider sees the same contact mirrored: velocity and impulse change sign
        // here, normals and the two collider fields in the loop below, and the points stay where
        // they are.
        Describe(toB, a, ba, e.pointsA, -e.relVelA, -e.impulseA);
        for (ContactPoint& q : toB.contacts) {
            q.normal = -q.normal;
            q.thisCollider = b;
            q.otherCollider = a;
        }
        Targets(a, ba, targets);
        for (auto& t : targets)
            if (Component* c = t.get()) {
                if (e.kind == ContactEvent::Enter) c->OnCollisionEnter(toA);
                else if (e.kind == ContactEvent::Stay) c->OnCollisionStay(toA);
                else c->OnCollisionExit(toA);
            }
        // The same check as for triggers, since toB holds plain pointers to a and b that were
        // taken before the callbacks ran.
        if (!e.b.get() || !e.a.get()) continue;
        Targets(b, bb, targets);
        for (auto& t : targets)
            if (Component* c = t.get()) {
                if (e.kind == ContactEvent::Enter) c->OnCollisionEnter(toB);
                else if (e.kind == ContactEvent::Stay) c->OnCollisionStay(toB);
                else c->OnCollisionExit(toB);
            }
    }
}
