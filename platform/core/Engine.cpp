/*
 * Runs the game's frame and owns every object, component registration, routine, scheduled call and
 * scene switch. Frame sets the order: starts, fixed steps, updates, due calls, routines, late
 * updates, rendering, then destruction and scene loading once the hooks are done. Components enter
 * the hook lists through RefreshLive and MergePending and leave them in CompactLists. Destruction
 * has two halves: DestroyNow runs the callbacks and marks, FlushDestroys later drops the raw
 * pointers and frees. New hierarchies from copies, templates and scene files are built in the
 * staging scene, where nothing is active, and wake together in ActivateStaged.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/ComponentType.h"
#include "platform/core/SceneSource.h"
#include "platform/core/Workers.h"

Engine* Engine::current_ = nullptr;

Engine::Engine() { current_ = this; }

Engine::~Engine() {
    Shutdown();
    // A newer engine may have taken over as the current one; its pointer must survive this one's
    // end.
    if (current_ == this) current_ = nullptr;
}

// Runs once, whether called directly or by the destructor. Quit callbacks come first, while all
// objects still exist, then objects are destroyed, and the systems go last because OnDisable and
// OnDestroy may still use them.
void Engine::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    reportWriters_.clear();  // nobody reads the report once the engine shuts down
    for (Component* c : allComponents_)
        if (c->live_) c->OnApplicationQuit();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->ApplicationQuit();
    for (auto& o : objects_)
        if (!o->transform_.parent_ && !o->destroyed_) DestroyNow(o.get());
    FlushDestroys();
    // The entries own their coroutine frames through bare handles, so each has to be destroyed by
    // hand before the list is cleared.
    for (auto& r : routines_)
        if (r->h) r->h.destroy();
    routines_.clear();
    invokes_.clear();
    systemCacheOff_ = true;
    // Emptied before the systems go. They are popped from the back, so a system is destroyed
    // before those added ahead of it.
    systemCache_.clear();
    while (!systems_.empty()) systems_.pop_back();
}

// ---------------------------------------------------------------- frame

void Engine::Frame(double unscaledDelta) {
    ++frameCount_;
    // A long hitch counts as at most maxDeltaTime, on the unscaled and real-time clocks too, and a
    // negative delta counts as zero.
    unscaledDelta = std::clamp(unscaledDelta, 0.0, static_cast<double>(maxDeltaTime));
    unscaledDelta_ = unscaledDelta;
    deltaTime_ = unscaledDelta * timeScale;
    // Moves a fifth of the way to the new delta each frame: from 0.020 with a frame of 0.030 it
    // becomes 0.022. The first frame has nothing to blend with and is taken as it is.
    smoothDelta_ = frameCount_ == 1 ? deltaTime_ : smoothDelta_ + (deltaTime_ - smoothDelta_) * 0.2;
    time_ += deltaTime_;
    unscaledTime_ += unscaledDelta;
    realTime_ += unscaledDelta;

    // By index: a callback may add a system (the first sound of a scene adds the audio system).
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FrameStart();
    RunStarts();

    // Game time is spent in whole fixed steps and the rest is carried over. With a step of 0.02
    // and a delta of 0.05, two steps run and 0.01 waits for the next frame. The slack stops
    // rounding from delaying a step that is due.
    accumulator_ += deltaTime_;
    int steps = 0;
    while (accumulator_ + 1e-9 >= fixedDeltaTime && steps < maxStepsPerFrame && fixedDeltaTime > 0) {
        inFixedStep_ = true;
        ++fixedSteps_;
        fixedTime_ += fixedDeltaTime;
        RunFixedList();
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->PhysicsStep(fixedDeltaTime);
        inFixedStep_ = false;
        accumulator_ -= fixedDeltaTime;
        ++steps;
    }
    // When the step limit is hit, the backlog is cut to one step at most, so slow frames can't
    // pile up more and more physics work. With a limit of 5 and a step of 0.02, a backlog of 0.30
    // runs five steps, and the 0.20 left becomes 0.02.
    if (steps == maxStepsPerFrame) accumulator_ = std::min(accumulator_, static_cast<double>(fixedDeltaTime));
    // A step may run a hair early (the 1e-9 slack above); never carry a negative remainder.
    if (accumulator_ < 0) accumulator_ = 0;

    // Components enabled during the fixed steps get their Start here, before their first Update.
    // One enabled by Update itself is not started yet, so it also misses this frame's LateUpdate.
    RunStarts();
    RunList<&Component::Update>(updateList_);
    RunInvokes();
    ResumeRoutines(false);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AnimationUpdate();
    RunList<&Component::LateUpdate>(lateList_);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render();
    ResumeRoutines(true);

    // Freeing objects and switching scenes wait until the hook, call and routine passes are over,
    // so those passes don't lose the lists they walk. Destroys go first, so the load sees a
    // settled object list.
    FlushDestroys();
    CompactLists();
    ProcessPendingLoad();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FrameEnd();
}

void Engine::RunFrames(int count, double frameTime) {
    for (int i = 0; i < count && !quitRequested_; ++i) Frame(frameTime);
}

// Calls Start in the order the components went live, not in creation order. Hooks in RunList and
// RunFixedList require started_, so none of them runs before Start.
void Engine::RunStarts() {
    // Start() may enable further components; they start in this same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (c->destroyed_ || c->started_) continue;
        if (!c->live_) {
            // Clearing the flag is what lets RefreshLive queue the component again. Left set, the
            // component would never get its Start.
            c->startQueued_ = false;  // queued again when it is next enabled
            continue;
        }
        c->started_ = true;
        c->Start();
    }
    startQueue_.clear();
}

// Moves newly live components into the hook lists they belong to, keeping each list in creation
// order. Those that went off again in the meantime are dropped; RefreshLive puts them back in the
// pending list when they next go live.
void Engine::MergePending() {
    if (pendingList_.empty()) return;
    auto pending = std::move(pendingList_);
    pendingList_.clear();
    std::sort(pending.begin(), pending.end(), [](Component* a, Component* b) { return a->seq_ < b->seq_; });
    auto bySeq = [](Component* a, Component* b) { return a->seq_ < b->seq_; };
    struct L {
        std::vector<Component*>* list;
        uint8_t bit;
    };
    for (L l : {L{&fixedList_, Component::kFixedUpdate}, L{&updateList_, Component::kUpdate},
                L{&lateList_, Component::kLateUpdate}}) {
        // A component toggled several times can be in the pending list more than once. Its listed_
        // bit is set as it is added, so the second entry is passed over and the hook can't run
        // twice a frame.
        std::vector<Component*> add;
        for (Component* c : pending)
            if ((c->hooks_ & l.bit) && !(c->listed_ & l.bit) && c->live_) {
                c->listed_ |= l.bit;
                add.push_back(c);
            }
        if (add.empty()) continue;
        size_t mid = l.list->size();
        l.list->insert(l.list->end(), add.begin(), add.end());
        // Both halves are already sorted, so a merge is enough: 1, 4, 9 joined by 2, 7 gives 1, 2,
        // 4, 7, 9.
        std::inplace_merge(l.list->begin(), l.list->begin() + static_cast<long>(mid), l.list->end(), bySeq);
    }
}

// The hook is a template argument, so each list's loop makes a plain virtual call.
template <void (Component::*Hook)()>
void Engine::RunList(std::vector<Component*>& list) {
    MergePending();
    // Components joining during the pass wait in pendingList_, so `list` does not change under us.
    const size_t n = list.size();
    // The flags are read when each component's turn comes, so one switched off earlier in the pass
    // is skipped.
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->live_ && c->started_) (c->*Hook)();
    }
}

// The fixed list as RunList would run it, except that with more than one thread an unbroken run of
// components that split their step (Component::FixedStepBegin) has the middle part of every step on the
// worker threads. Begin runs for each of them in list order first, then every Work of the run, then every
// End in list order: what each Work reads no other part of the run writes, so the run ends as one after
// the other would have, whatever the thread count.
void Engine::RunFixedList() {
    MergePending();
    const size_t n = fixedList_.size();
    // Without worker threads nothing is split: a splitting component's FixedUpdate is expected to
    // run its three parts itself.
    if (Workers::count() <= 1) {
        for (size_t i = 0; i < n; ++i) {
            Component* c = fixedList_[i];
            if (c->live_ && c->started_) c->FixedUpdate();
        }
        return;
    }
    for (size_t i = 0; i < n;) {
        Component* c = fixedList_[i];
        if (!(c->live_ && c->started_)) {
            ++i;
            continue;
        }
        if (!c->splitsFixedStep_) {
            c->FixedUpdate();
            ++i;
            continue;
        }
        // The run of splitting components from here (the ones not running this step do not break it).
        size_t end = i;
        // For a list of A (splits), B (off), C (splits), D (plain), the run ends at D: A and C can
        // form the batch, and D gets its FixedUpdate on the next turn of the loop. The component
        // at i splits, so end always moves past it and the loop advances.
        while (end < n && (fixedList_[end]->splitsFixedStep_ || !(fixedList_[end]->live_ && fixedList_[end]->started_)))
            ++end;
        batch_.clear();
        for (size_t k = i; k < end; ++k) {
            // Only components whose Begin returned true get the other two parts. For the rest the
            // step is over here.
            Component* d = fixedList_[k];
            // A Begin may switch a later member of the run off, as FixedUpdate could have.
            if (d->live_ && d->started_ && d->FixedStepBegin()) batch_.push_back(d);
        }
        RunFixedBatch();
        i = end;
    }
}

// Runs the Work and End parts for what RunFixedList collected. The Ends rely on Workers::For
// returning only after every Work is done. A batch of one stays on this thread and skips the
// notices to the systems, as nothing runs side by side.
void Engine::RunFixedBatch() {
    if (batch_.empty()) return;
    if (batch_.size() > 1) {
        for (size_t s = 0; s < systems_.size(); ++s) systems_[s]->ParallelWorkBegins();
        Workers::For(batch_.size(), [this](size_t k) { batch_[k]->FixedStepWork(); });
        for (size_t s = 0; s < systems_.size(); ++s) systems_[s]->ParallelWorkEnds();
    } else {
        batch_[0]->FixedStepWork();
    }
    for (Component* d : batch_) d->FixedStepEnd();
}

// Takes components that are no longer live out of the hook lists. The dirty flag keeps this free
// in frames where nothing was switched off.
void Engine::CompactLists() {
    if (!listsDirty_) return;
    listsDirty_ = false;
    // Merging first also empties the pending list of dead components. FlushDestroys frees them
    // after this, and a pointer left waiting there would dangle.
    MergePending();
    auto compact = [](std::vector<Component*>& list, uint8_t bit) {
        std::erase_if(list, [bit](Component* c) {
            if (c->live_ && !c->destroyed_) return false;
            // With the bit cleared, RefreshLive sees the component as unlisted and queues it again
            // when it is next enabled.
            c->listed_ &= static_cast<uint8_t>(~bit);
            return true;
        });
    };
    compact(fixedList_, Component::kFixedUpdate);
    compact(updateList_, Component::kUpdate);
    compact(lateList_, Component::kLateUpdate);
}

// ---------------------------------------------------------------- components and activation

Component* Engine::Attach(GameObject& go, std::unique_ptr<Component> c, uint8_t hooks, const ComponentType* type) {
    // Hands ownership to the object and enters the component in the engine's registries. All
    // fields are set before Awake, which may already use the object, the transform or lookups by
    // type. On an inactive object, staged ones included, Awake is left to Awaken, which gives
    // loaders and CopyTree time to fill in the data first.
    Component* raw = c.get();
    raw->gameObject_ = &go;
    raw->transform_ = go.transform();
    raw->hooks_ = hooks;
    raw->type_ = type;
    raw->seq_ = nextSeq_++;
    raw->classId_ = component_types::ClassIdOf(typeid(*raw));
    go.components_.push_back(std::move(c));
    ++go.componentsVersion_;
    allComponents_.push_back(raw);
    // Class ids index byClass_ directly, so the table grows to the highest id seen: id 7 needs
    // eight lists.
    if (byClass_.size() <= raw->classId_) byClass_.resize(raw->classId_ + 1);
    byClass_[raw->classId_].push_back(raw);
    if (go.activeInHierarchy_) {
        raw->awoken_ = true;
        raw->Awake();
        RefreshLive(*raw);
    }
    return raw;
}

// Works out anew whether a component should be live and calls OnEnable or OnDisable only when the
// answer changes. live_ is stored before the hook runs, so a nested call from inside the hook
// finds the new state and doesn't fire the same hook again.
void Engine::RefreshLive(Component& c) {
    GameObject& go = *c.gameObject_;
    bool want = c.awoken_ && c.enabled_ && go.activeInHierarchy_ && !c.destroyed_;
    if (want == c.live_) return;
    c.live_ = want;
    if (want) {
        // Queued only if a hook it overrides has no list entry yet. With hooks 6 and listed 2, bit
        // 4 is missing and it is queued; with listed 6, it was switched off and on before a
        // compaction and still has its places.
        if ((c.hooks_ & ~c.listed_) != 0) pendingList_.push_back(&c);
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            startQueue_.push_back(&c);
        }
        c.OnEnable();
    } else {
        // The component stays in its lists, where the passes skip it, until CompactLists takes it
        // out.
        listsDirty_ = true;
        c.OnDisable();
    }
}

// Each component gets Awake and then OnEnable before the next one is touched. The walk is by index
// because an Awake may attach more components, and the active flag is read every time because an
// Awake may switch the object off.
void Engine::Awaken(GameObject& go) {
    for (size_t i = 0; i < go.components_.size(); ++i) {
        Component* c = go.components_[i].get();
        if (c->destroyed_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        if (go.activeInHierarchy_) RefreshLive(*c);
    }
}

// Applies an object's effective active state and passes it down the tree. If the state is
// unchanged the children can't be affected either, so the walk stops there. Staged objects always
// come out inactive, whatever their own flag says.
void Engine::SetHierarchyActive(GameObject& go, bool parentActive) {
    bool now = parentActive && go.activeSelf_ && go.scene_ != kStaging && !go.destroyed_;
    if (now == go.activeInHierarchy_) return;
    go.activeInHierarchy_ = now;
    if (now) {
        Awaken(go);
    } else {
        for (size_t i = 0; i < go.components_.size(); ++i) {
            Component* c = go.components_[i].get();
            RefreshLive(*c);
            // Deactivating the object ends its components' routines. Disabling just the component,
            // which goes through OnEnabledChanged, leaves them running.
            StopRoutines(c);
        }
    }
    // Children may be re-parented by callbacks; walk a snapshot (on one stack shared by the nested calls,
    // kept for its room).
    const size_t base = activeWalk_.size();
    activeWalk_.insert(activeWalk_.end(), go.transform_.children_.begin(), go.transform_.children_.end());
    const size_t end = activeWalk_.size();
    // Nested calls push their own children above end and cut the stack back to their base, so this
    // range stays intact. It is read by index since the vector may move as it grows. A child that
    // a callback moved to another parent is skipped.
    for (size_t i = base; i < end; ++i) {
        Transform* t = activeWalk_[i];
        if (t->parent_ == &go.transform_) SetHierarchyActive(*t->owner_, go.activeInHierarchy_);
    }
    activeWalk_.resize(base);
}

void Engine::OnActiveChanged(GameObject& go) {
    Transform* p = go.transform_.parent_;
    bool parentActive = p ? p->owner_->activeInHierarchy_ : true;
    SetHierarchyActive(go, parentActive);
}

// Awake comes before any enabled change takes effect. This matters when one component's Awake
// toggles a sibling that Awaken has not reached yet; Awaken then finds it awake and doesn't repeat
// the call.
void Engine::OnEnabledChanged(Component& c) {
    if (c.gameObject_->activeInHierarchy_ && !c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    RefreshLive(c);
}

void Engine::OnLayerChanged(GameObject& go) {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->LayerChanged(go);
}

// ---------------------------------------------------------------- objects

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<GameObject>(std::move(name)));
    GameObject* go = objects_.back().get();
    // A child takes its parent's scene, so an object created under a staged parent is staged as
    // well and OnActiveChanged leaves it inactive.
    go->scene_ = parent ? parent->owner_->scene_ : activeScene_.handle;
    if (parent) {
        go->transform_.parent_ = parent;
        parent->children_.push_back(&go->transform_);
    }
    OnActiveChanged(*go);
    return go;
}

// Creates an object without activating it, so no callback can run until ActivateStaged. The parent
// may be a live object; the new one still stays in staging.
GameObject* Engine::CreateStaged(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<GameObject>(std::move(name)));
    GameObject* go = objects_.back().get();
    go->scene_ = kStaging;
    if (parent) {
        go->transform_.parent_ = parent;
        parent->children_.push_back(&go->transform_);
    }
    return go;
}

// Every root leaves staging before the first one is activated. Otherwise an Awake in the first
// root that switched on an object of a later root would have no effect, as staged objects can't be
// active.
void Engine::ActivateStaged(const std::vector<GameObject*>& roots, int sceneHandle) {
    for (GameObject* r : roots) {
        std::vector<Transform*> all;
        r->transform_.Descendants(all);
        for (Transform* t : all) t->owner_->scene_ = sceneHandle;
    }
    for (GameObject* r : roots) OnActiveChanged(*r);
}

void Engine::DiscardStaged(const std::vector<GameObject*>& roots) {
    // Never awake: no callbacks, just free them.
    ++destructions_;
    for (GameObject* r : roots) {
        std::vector<Transform*> all;
        r->transform_.Descendants(all);
        for (Transform* t : all) {
            t->owner_->destroyed_ = true;
            for (auto& c : t->owner_->components_) c->destroyed_ = true;
        }
        // A staged root can hang under a live parent, which must not keep a pointer to a transform
        // about to be freed.
        if (Transform* p = r->transform_.parent_) std::erase(p->children_, &r->transform_);
        r->transform_.parent_ = nullptr;
        r->transform_.Changed();
    }
    // The registries hold raw pointers and read destroyed_ through them, so they are cleaned
    // before the objects are freed.
    ForgetDestroyedComponents();
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

// Drops what was staged since objects_ had `mark` entries, such as a half-built hierarchy. Only
// the tops are collected: staged objects with no parent, with a parent outside staging, or with a
// staged parent older than the mark. With a mark of 10, object 12 under object 11 is left out,
// since it goes with 11.
void Engine::DiscardStagedFrom(size_t mark) {
    std::vector<GameObject*> roots;
    for (size_t i = mark; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o->scene_ != kStaging) continue;
        Transform* p = o->transform_.parent_;
        if (!p || p->owner_->scene_ != kStaging) roots.push_back(o);
        else if (p && std::find_if(objects_.begin() + static_cast<long>(mark), objects_.end(),
                                   [p](auto& x) { return &x->transform_ == p; }) == objects_.end())
            roots.push_back(o);
    }
    DiscardStaged(roots);
}

// Only queues the request; FlushDestroys carries it out once game time reaches the due time, so a
// delayed one waits while timeScale is 0. A negative delay counts as none. Queuing the same object
// twice does no harm, as the second request finds it gone or already destroyed.
void Engine::Destroy(GameObject* go, float delay) {
    if (!go || go->destroyed_) return;
    destroys_.push_back({go, nullptr, time_ + std::max(0.0f, delay)});
}

void Engine::Destroy(Component* c, float delay) {
    if (!c || c->destroyed_) return;
    destroys_.push_back({nullptr, c, time_ + std::max(0.0f, delay)});
}

// The flush frees the object before this returns, so the caller's raw pointers to it are dead. It
// also carries out any other queued destroys that are due.
void Engine::DestroyImmediate(GameObject* go) {
    if (!go || go->destroyed_) return;
    DestroyNow(go);
    FlushDestroys();
}

// Runs the callbacks for an object and all its descendants and marks them destroyed, but frees
// nothing. The memory stays until FlushDestroys, so raw pointers in the lists can still be read
// until then.
void Engine::DestroyNow(GameObject* go) {
    if (go->destroyed_) return;
    ++destructions_;
    std::vector<Transform*> all;
    go->transform_.Descendants(all);
    // Disable everything first, then OnDestroy: a component's OnDestroy may still look at its siblings.
    for (Transform* t : all) {
        GameObject* o = t->owner_;
        if (o->activeInHierarchy_) {
            o->activeInHierarchy_ = false;
            for (size_t i = 0; i < o->components_.size(); ++i) RefreshLive(*o->components_[i]);
        }
    }
    for (Transform* t : all) {
        GameObject* o = t->owner_;
        o->destroyed_ = true;
        ++o->componentsVersion_;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->destroyed_) continue;
            // The report is written while the component is not yet marked destroyed and before its
            // OnDestroy can clear what the report needs.
            if (!reportWriters_.empty()) WriteReportOf(c);
            c->destroyed_ = true;
            // A component that never had its Awake gets no OnDestroy either.
            if (c->awoken_) c->OnDestroy();
        }
    }
    if (Transform* p = go->transform_.parent_) std::erase(p->children_, &go->transform_);
    go->transform_.parent_ = nullptr;
    go->transform_.Changed();
    listsDirty_ = true;
}

// Clearing enabled_ directly and refreshing gives OnDisable if the component was live. The object
// itself survives, so componentDestroyed_ tells FlushDestroys to look through the objects'
// component lists, a search it otherwise skips.
void Engine::DestroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    ++destructions_;
    c->enabled_ = false;
    RefreshLive(*c);
    if (!reportWriters_.empty()) WriteReportOf(c);
    c->destroyed_ = true;
    ++c->gameObject_->componentsVersion_;
    if (c->awoken_) c->OnDestroy();
    listsDirty_ = true;
    componentDestroyed_ = true;
}

// Carries out the due destroys, then frees everything marked destroyed. Requests added by
// callbacks land at the end of the list and are reached in the same pass if they are due.
void Engine::FlushDestroys() {
    for (size_t i = 0; i < destroys_.size(); ++i) {
        if (destroys_[i].due > time_ + 1e-9) continue;
        // Copied, because the callbacks may queue more destroys and move the vector. The entry is
        // marked done before they run.
        PendingDestroy d = destroys_[i];
        destroys_[i].due = -1;  // done
        if (GameObject* go = d.go.get()) DestroyNow(go);
        else if (Component* c = d.comp.get()) DestroyComponentNow(c);
    }
    // Requests for later stay queued, unless their target has gone in the meantime.
    std::erase_if(destroys_, [](const PendingDestroy& d) { return d.due < 0 || (!d.go && !d.comp); });
    if (!listsDirty_) return;
    CompactLists();
    // The lists are dirty whenever anything was disabled (brake lights go on and off all race); the
    // registries below hold destroyed things only after a destruction.
    if (destructions_ == flushedDestructions_) return;
    flushedDestructions_ = destructions_;
    // Raw pointers go first and the owning lists last. In the opposite order these filters would
    // read destroyed_ from freed memory.
    std::erase_if(startQueue_, [](Component* c) { return c->destroyed_; });
    ForgetDestroyedComponents();
    if (componentDestroyed_) {
        componentDestroyed_ = false;
        for (auto& o : objects_) {
            if (o->destroyed_) continue;
            std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
        }
    }
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

void Engine::ForgetDestroyedComponents() {
    std::erase_if(allComponents_, [](Component* c) { return c->destroyed_; });
    for (auto& list : byClass_) std::erase_if(list, [](Component* c) { return c->destroyed_; });
}

void Engine::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    if (go->transform_.parent_) {
        Log::Warning("DontDestroyOnLoad only works for root GameObjects ({})", go->name);
        return;
    }
    std::vector<Transform*> all;
    go->transform_.Descendants(all);
    // The whole tree leaves the active scene's handle, so UnloadActiveScene, which picks roots by
    // that handle, passes it by.
    for (Transform* t : all) t->owner_->scene_ = kPersistent;
}

// Copies the objects and creates blank components, but no component data. It fills the map from
// originals to copies and the list of pairs that Instantiate needs for the data. Since the copy is
// staged, Attach doesn't call Awake on the blank components.
GameObject* Engine::CopyTree(GameObject* src, Transform* parent, std::map<const Object*, Object*>& map,
                             std::vector<std::pair<Component*, Component*>>& comps) {
    GameObject* dst = CreateStaged(src->name, parent);
    map[src] = dst;
    dst->tag = src->tag;
    dst->id = src->id;
    dst->layer_ = src->layer_;
    dst->activeSelf_ = src->activeSelf_;
    dst->transform_.localPosition_ = src->transform_.localPosition_;
    dst->transform_.localRotation_ = src->transform_.localRotation_;
    dst->transform_.localScale_ = src->transform_.localScale_;
    dst->transform_.Changed();
    for (auto& c : src->components_) {
        if (c->destroyed_) continue;
        if (!c->type_) {
            const Component& unregistered = *c;
            Log::Warning("Instantiate: component {} on \"{}\" is not registered and was not copied",
                         typeid(unregistered).name(), src->name);
            continue;
        }
        Component* copy = Attach(*dst, c->type_->make(), c->type_->hooks, c->type_);
        // Set directly, without SetEnabled: nothing is live yet, and activation reads the flag
        // later.
        copy->enabled_ = c->enabled_;
        map[c.get()] = copy;
        comps.emplace_back(c.get(), copy);
    }
    for (Transform* t : src->transform_.children_) CopyTree(t->owner_, &dst->transform_, map, comps);
    return dst;
}

GameObject* Engine::Instantiate(GameObject* original, Transform* parent) {
    if (!original || original->destroyed_) return nullptr;
    CopyContext ctx;
    std::vector<std::pair<Component*, Component*>> comps;
    // Copied without a parent even if one was given. The link is made afterwards, so cloning an
    // object beneath itself doesn't copy the clone too.
    GameObject* root = CopyTree(original, nullptr, ctx.map, comps);
    // Data is copied once the whole tree exists, so a reference to any object or component inside
    // it can already be redirected through the map.
    for (auto& [s, d] : comps) s->type_->copy(*s, *d, ctx);
    root->name = original->name + "(Clone)";
    if (parent) {
        root->transform_.parent_ = parent;
        parent->children_.push_back(&root->transform_);
    } else {
        // A clone without a parent takes the original's world pose. An original at local x 1 under
        // an unrotated, unscaled parent at x 10 gives a clone at x 11. With a parent given, the
        // copied local values stay, so x is 1 relative to that parent.
        root->transform_.localPosition_ = original->transform_.position();
        root->transform_.localRotation_ = original->transform_.rotation();
        root->transform_.localScale_ = original->transform_.lossyScale();
    }
    root->transform_.Changed();
    ActivateStaged({root}, parent ? parent->owner_->scene_ : activeScene_.handle);
    return root;
}

GameObject* Engine::Instantiate(GameObject* original, const Vec3& pos, const Quat& rot, Transform* parent) {
    if (!original || original->destroyed_) return nullptr;
    // Place before activation so Awake sees the final pose.
    CopyContext ctx;
    std::vector<std::pair<Component*, Component*>> comps;
    GameObject* root = CopyTree(original, nullptr, ctx.map, comps);
    for (auto& [s, d] : comps) s->type_->copy(*s, *d, ctx);
    root->name = original->name + "(Clone)";
    if (parent) {
        root->transform_.parent_ = parent;
        parent->children_.push_back(&root->transform_);
    }
    // The parent is linked before the pose is set, so both calls work with the final parent. The
    // scale stays the original's local one, even without a parent.
    root->transform_.SetPosition(pos);
    root->transform_.SetRotation(rot);
    ActivateStaged({root}, parent ? parent->owner_->scene_ : activeScene_.handle);
    return root;
}

namespace {
// A local static is built on first use, so Install works even when called during static
// initialisation. Until then both builders are unset, and the two functions below report an error
// instead of calling them.
SceneSource& InstalledSource() {
    static SceneSource source;
    return source;
}

GameObject* BuildTemplate(const Template& t, Transform* parent, std::string& error) {
    const SceneSource& s = SceneSource::Current();
    if (!s.buildTemplate) {
        error = "no scene loader is linked into this program";
        return nullptr;
    }
    return s.buildTemplate(t, parent, error);
}

bool BuildSceneFile(const std::string& scene, std::vector<GameObject*>& roots, std::string& error) {
    const SceneSource& s = SceneSource::Current();
    if (!s.buildScene) {
        error = "no scene loader is linked into this program";
        return false;
    }
    return s.buildScene(scene, roots, error);
}
}  // namespace

void SceneSource::Install(const SceneSource& source) { InstalledSource() = source; }
const SceneSource& SceneSource::Current() { return InstalledSource(); }

// Template builds go through the installed scene source and are then activated like a copy. A
// failed build logs the builder's error and returns null, so callers have to check the result.
GameObject* Engine::Instantiate(const Template& t, Transform* parent) {
    std::string error;
    GameObject* root = BuildTemplate(t, parent, error);
    if (!root) {
        Log::Error("{}", error);
        return nullptr;
    }
    root->name += "(Clone)";
    ActivateStaged({root}, parent ? parent->owner_->scene_ : activeScene_.handle);
    return root;
}

GameObject* Engine::Instantiate(const Template& t, const Vec3& pos, const Quat& rot, Transform* parent) {
    std::string error;
    GameObject* root = BuildTemplate(t, parent, error);
    if (!root) {
        Log::Error("{}", error);
        return nullptr;
    }
    root->name += "(Clone)";
    root->transform_.SetPosition(pos);
    root->transform_.SetRotation(rot);
    ActivateStaged({root}, parent ? parent->owner_->scene_ : activeScene_.handle);
    return root;
}

// Searches linearly in creation order and returns the first match. Only objects active in the
// hierarchy count, so switched-off and staged ones are not found.
GameObject* Engine::Find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy_ && !o->destroyed_ && o->name == name) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::FindWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o->activeInHierarchy_ && !o->destroyed_ && o->tag == tag) out.push_back(o.get());
    return out;
}

GameObject* Engine::FindFirstWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy_ && !o->destroyed_ && o->tag == tag) return o.get();
    return nullptr;
}

// Lists the roots of loaded scenes first and the persistent ones after them, inactive roots
// included. Staged roots are left out because they are not part of any scene yet.
std::vector<GameObject*> Engine::RootObjects() const {
    std::vector<GameObject*> out, persistent;
    for (auto& o : objects_) {
        if (o->destroyed_ || o->transform_.parent_ || o->scene_ == kStaging) continue;
        (o->scene_ == kPersistent ? persistent : out).push_back(o.get());
    }
    out.insert(out.end(), persistent.begin(), persistent.end());
    return out;
}

void Engine::WriteReports() {
    // Taken out of the member before running, so a component destroyed later doesn't write its
    // report a second time.
    auto writers = std::move(reportWriters_);
    reportWriters_.clear();
    for (auto& w : writers) w.write();
}

void Engine::WriteReportOf(const Component* owner) {
    for (size_t i = 0; i < reportWriters_.size(); ++i)
        if (reportWriters_[i].owner == owner) {
            // Moved out and erased first, as the writer's own code may change the list while it
            // runs.
            auto w = std::move(reportWriters_[i]);
            reportWriters_.erase(reportWriters_.begin() + static_cast<long>(i));
            w.write();
            return;
        }
}

nlohmann::json& Engine::report() {
    if (!report_) report_ = std::make_unique<nlohmann::json>(nlohmann::json::object());
    return *report_;
}

// ---------------------------------------------------------------- application events

void Engine::SendApplicationPause(bool paused) {
    for (size_t i = 0; i < allComponents_.size(); ++i)
        if (allComponents_[i]->live_) allComponents_[i]->OnApplicationPause(paused);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->ApplicationPause(paused);
}

void Engine::SendApplicationFocus(bool focused) {
    for (size_t i = 0; i < allComponents_.size(); ++i)
        if (allComponents_[i]->live_) allComponents_[i]->OnApplicationFocus(focused);
}

// ---------------------------------------------------------------- routines

RoutineHandle Engine::StartRoutine(Component* owner, Routine routine) {
    if (!routine.valid()) return {};
    // What counts is the object's active state, so a disabled component on an active object may
    // still start routines.
    if (!owner || !owner->gameObject_->activeInHierarchy_) {
        Log::Warning("Coroutine couldn't be started because the game object '{}' is inactive!",
                     owner ? owner->gameObject_->name : std::string("?"));
        return {};
    }
    auto e = std::make_unique<RoutineEntry>();
    e->id = nextRoutine_++;
    // From here the entry owns the coroutine frame. It is destroyed in ResumeRoutines once the
    // entry is dead, or at shutdown.
    e->h = routine.Release();
    e->owner = owner;
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    // The routine runs up to its first wait before StartRoutine returns, so its opening part takes
    // effect at once.
    Resume(raw);
    return {raw->id};
}

void Engine::StartChildRoutine(uint64_t parentId, Routine child) {
    Component* owner = nullptr;
    for (auto& r : routines_)
        if (r->id == parentId) owner = r->owner.get();
    if (!owner) {
        // With no owner left the child can't run. The parent's wait is cleared so that it doesn't
        // wait for a child that will never finish.
        ResumeRoutine(parentId);
        return;
    }
    auto e = std::make_unique<RoutineEntry>();
    e->id = nextRoutine_++;
    e->h = child.Release();
    e->owner = owner;
    e->parent = parentId;
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    Resume(raw);
}

// Runs a routine to its next wait. A routine may start another from inside, so the previous
// running id is put back afterwards. The entry is held by a unique_ptr, so `e` stays valid even if
// routines_ grows meanwhile.
void Engine::Resume(RoutineEntry* e) {
    uint64_t prev = runningRoutine_;
    runningRoutine_ = e->id;
    e->running = true;
    e->h.resume();
    e->running = false;
    runningRoutine_ = prev;
    if (e->h.done()) {
        e->dead = true;
        // A finished child releases the routine waiting for it.
        if (e->parent) ResumeRoutine(e->parent);
    }
}

RoutineWait* Engine::WaitOf(uint64_t id) {
    for (auto& r : routines_)
        if (r->id == id && !r->dead) return &r->h.promise().wait;
    return nullptr;
}

// Only resets the wait; the coroutine itself is resumed by a later ResumeRoutines pass, not from
// inside this call.
void Engine::ResumeRoutine(uint64_t id) {
    for (auto& r : routines_)
        if (r->id == id && !r->dead) {
            r->h.promise().wait = RoutineWait{};
            return;
        }
}

void Engine::ResumeRoutines(bool endOfFrame) {
    using K = RoutineWait::Kind;
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry* e = routines_[i].get();
        // A routine further up the call stack is suspended only at its next wait, and resuming a
        // running coroutine is undefined behaviour.
        if (e->dead || e->running) continue;
        Component* owner = e->owner.get();
        if (!owner || !owner->gameObject_->activeInHierarchy_) {
            e->dead = true;
            continue;
        }
        const RoutineWait& w = e->h.promise().wait;
        // Most waits can't end in the frame recorded in them. One recorded in frame 100 ends in
        // frame 101 at the earliest, even if its time is already up.
        bool later = frameCount_ > w.frame;
        bool ready = false;
        if (endOfFrame) {
            // The pass after rendering wakes end-of-frame waits and nothing else; the pass after
            // Update leaves them alone.
            ready = w.kind == K::EndOfFrame;
        } else {
            switch (w.kind) {
                case K::None: ready = true; break;
                case K::GameTime: ready = later && time_ + 1e-9 >= w.until; break;
                case K::RealTime: ready = later && realTime_ + 1e-9 >= w.until; break;
                case K::NextFrame: ready = later; break;
                case K::Until: ready = later && w.cond && w.cond(); break;
                case K::EndOfFrame:
                case K::Child: ready = false; break;
            }
        }
        if (ready) Resume(e);
    }
    // Frames are destroyed here rather than where a routine is stopped, because a routine may stop
    // itself while it is still running. Such an entry stays until it has returned.
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) {
        if (!e->dead || e->running) return false;
        e->h.destroy();
        return true;
    });
}

void Engine::StopRoutine(RoutineHandle h) {
    for (auto& r : routines_)
        if (r->id == h.id) r->dead = true;
}

// Only marks the entries, like StopRoutine. Routines whose owner no longer exists are marked along
// with it.
void Engine::StopRoutines(const Component* owner) {
    for (auto& r : routines_)
        if (r->owner.get() == owner || !r->owner) r->dead = true;
}

// ---------------------------------------------------------------- scheduled calls

void Engine::Invoke(Component* target, std::string_view method, float delay, float interval) {
    if (!target) return;
    // An unknown name is refused when it is scheduled, so the error appears at the faulty request
    // and not when the call falls due.
    if (!target->type_ || !target->type_->FindMethod(method)) {
        Log::Error("Trying to Invoke method: {}.{} couldn't be called.",
                   target->type_ ? target->type_->name : std::string("?"), method);
        return;
    }
    // The sequence number settles the order of calls due at the same time. An interval of zero or
    // less means the call is made once.
    invokes_.push_back({target, std::string(method), {}, time_ + std::max(0.0f, delay), interval, nextInvoke_++});
}

void Engine::Invoke(Component* target, const MemberCall& call, bool ofTargetClass, float delay, float interval) {
    if (!target || !call.call) return;
    if (!ofTargetClass) {
        Log::Error("Trying to Invoke a member of another class on {}; it couldn't be called.",
                   target->type_ ? target->type_->name : std::string("?"));
        return;
    }
    invokes_.push_back({target, {}, call, time_ + std::max(0.0f, delay), interval, nextInvoke_++});
}

void Engine::RunInvokes() {
    // Due calls run in order of due time, then of scheduling. Calls may schedule or cancel others, so
    // entries are addressed by index (new ones are appended and wait for the next frame).
    std::vector<size_t>& due = dueInvokes_;
    // Kept as a member to reuse its room. Only indexes collected before the first call are run, so
    // a call that schedules itself with no delay can't loop within one frame.
    due.clear();
    for (size_t i = 0; i < invokes_.size(); ++i) {
        InvokeEntry& e = invokes_[i];
        if (e.dead) continue;
        if (!e.target) e.dead = true;
        else if (time_ + 1e-9 >= e.due) due.push_back(i);
    }
    std::sort(due.begin(), due.end(), [this](size_t a, size_t b) {
        const InvokeEntry &x = invokes_[a], &y = invokes_[b];
        return x.due != y.due ? x.due < y.due : x.seq < y.seq;
    });
    for (size_t i : due) {
        InvokeEntry& e = invokes_[i];
        Component* target = e.target.get();
        // Checked again, as a call earlier in this pass may have cancelled this one or destroyed
        // its target.
        if (e.dead || !target) {
            e.dead = true;
            continue;
        }
        if (e.interval > 0) {
            // Counts on from the due time, not from now, so repeats don't drift: due at 1.00 every
            // 0.5 and run at 1.02, the next is at 1.50. If that has passed too, say at 1.70, it
            // becomes 2.20, and missed calls are not made up.
            e.due += e.interval;
            if (e.due <= time_) e.due = time_ + e.interval;
        } else {
            // Marked before the call is made, so inside it IsInvoking no longer counts this entry,
            // and scheduling the same method again adds a fresh one.
            e.dead = true;
        }
        if (e.member.call) {
            const MemberCall call = e.member;  // the call may schedule others and move invokes_
            call.call(*target, call);
        } else if (const Method* fn = target->type_->FindMethod(e.method)) {
            (*fn)(*target, CallArg{});
        }
    }
    std::erase_if(invokes_, [](const InvokeEntry& e) { return e.dead; });
}

// An empty name matches every entry of the target, typed ones included; a given name matches only
// calls scheduled by name. Entries are marked and not erased, because this may be called from a
// call that RunInvokes is making, which holds indexes.
void Engine::CancelInvoke(const Component* target, std::string_view method) {
    for (auto& e : invokes_)
        if (e.target.get() == target && (method.empty() || (!e.member.call && e.method == method))) e.dead = true;
}

bool Engine::IsInvoking(const Component* target, std::string_view method) const {
    for (auto& e : invokes_)
        if (!e.dead && e.target.get() == target && (method.empty() || (!e.member.call && e.method == method)))
            return true;
    return false;
}

void Engine::CancelInvoke(const Component* target, const MemberCall& call) {
    for (auto& e : invokes_)
        if (e.target.get() == target && e.member.call && e.member == call) e.dead = true;
}

bool Engine::IsInvoking(const Component* target, const MemberCall& call) const {
    for (auto& e : invokes_)
        if (!e.dead && e.target.get() == target && e.member.call && e.member == call) return true;
    return false;
}

// ---------------------------------------------------------------- scenes

int Engine::BuildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == name) return static_cast<int>(i);
    return -1;
}

// Only records the request; ProcessPendingLoad acts on it at the end of a frame, so the caller's
// scene stays intact until then. The latest request wins, and anything already staged for an
// earlier one is discarded.
bool Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        Log::Error("Scene with build index {} couldn't be loaded because it is not in the build list", buildIndex);
        return false;
    }
    if (pendingLoad_) DiscardStaged(pendingLoad_->staged);
    pendingLoad_ = std::make_unique<PendingLoad>();
    pendingLoad_->buildIndex = buildIndex;
    return true;
}

bool Engine::LoadScene(std::string_view name) {
    int i = BuildIndexOf(name);
    if (i < 0) {
        Log::Error("Scene '{}' couldn't be loaded because it is not in the build list", name);
        return false;
    }
    return LoadScene(i);
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    if (!LoadScene(buildIndex)) {
        // A refused load is returned as finished and failed, so code waiting for isDone doesn't
        // wait forever.
        op->failed = true;
        op->isDone = true;
        return op;
    }
    // The operation is what makes ProcessPendingLoad treat the load as asynchronous.
    pendingLoad_->op = op;
    return op;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name) {
    int i = BuildIndexOf(name);
    if (i < 0) {
        Log::Error("Scene '{}' couldn't be loaded because it is not in the build list", name);
        auto op = std::make_shared<AsyncOperation>();
        op->failed = op->isDone = true;
        return op;
    }
    return LoadSceneAsync(i);
}

bool Engine::BuildScene(int buildIndex, std::vector<GameObject*>& staged) {
    std::string error;
    if (!BuildSceneFile(buildList_[static_cast<size_t>(buildIndex)], staged, error)) {
        Log::Error("{}", error);
        return false;
    }
    return true;
}

// Systems are told while the scene's objects still exist. The roots are collected before any is
// destroyed, because the callbacks may create objects and grow objects_. Persistent objects carry
// another handle and stay.
void Engine::UnloadActiveScene() {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->SceneUnloading();
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->transform_.parent_ && o->scene_ == activeScene_.handle) roots.push_back(o.get());
    for (GameObject* r : roots) DestroyNow(r);
    // Scheduled destroys of objects that are gone are dropped by FlushDestroys.
    FlushDestroys();
}

void Engine::SwitchToStaged(int buildIndex, std::vector<GameObject*>& staged) {
    UnloadActiveScene();
    // Each load gets a new handle, so loading the same scene again can't confuse its objects with
    // those of the previous copy.
    activeScene_ = {buildList_[static_cast<size_t>(buildIndex)], buildIndex, nextSceneHandle_++, true};
    ActivateStaged(staged, activeScene_.handle);
    staged.clear();
    // The systems hear of the new scene after its Awake and OnEnable calls. Start has not run yet;
    // it follows in the next RunStarts.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->SceneLoaded();
}

// Switches within the call, without waiting for the end of the frame. The new scene is built
// before the old one is unloaded, so a failed build leaves the current scene as it was.
bool Engine::LoadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        Log::Error("Scene with build index {} couldn't be loaded because it is not in the build list", buildIndex);
        return false;
    }
    std::vector<GameObject*> staged;
    if (!BuildScene(buildIndex, staged)) return false;
    SwitchToStaged(buildIndex, staged);
    return true;
}

void Engine::ProcessPendingLoad() {
    if (!pendingLoad_) return;
    PendingLoad& p = *pendingLoad_;
    if (!p.op) {
        // Taken out of the member first: an Awake in the new scene may ask for another load, which
        // then becomes the new pending one without touching this one.
        auto load = std::move(pendingLoad_);
        std::vector<GameObject*> staged;
        if (BuildScene(load->buildIndex, staged)) SwitchToStaged(load->buildIndex, staged);
        return;
    }
    // Asynchronous: build in one frame (progress 0.9), switch in a later one once activation is allowed.
    if (p.stage == 0) {
        if (!BuildScene(p.buildIndex, p.staged)) {
            p.op->failed = true;
            p.op->isDone = true;
            p.op->progress = 1.0f;
            pendingLoad_.reset();
            return;
        }
        p.stage = 1;
        p.op->progress = 0.9f;
        return;
    }
    // Asked once per frame, at its end. The staged scene stays inactive until the flag allows the
    // switch, which is at the earliest one frame after the build.
    if (!p.op->allowSceneActivation) return;
    auto load = std::move(pendingLoad_);
    SwitchToStaged(load->buildIndex, load->staged);
    load->op->progress = 1.0f;
    // Set after the switch, so whoever sees isDone finds the new scene's objects already awake.
    load->op->isDone = true;
}
