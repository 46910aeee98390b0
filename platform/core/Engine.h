#pragma once
// The engine: owns every scene object, runs the frame loop, the fixed physics step, timed routines and
// scheduled calls, loads scenes and hosts the engine systems (physics, rendering, input, audio, ...).
//
// One frame (Frame):
//   1. clocks advance (frame time capped at maxDeltaTime, scaled by timeScale)
//   2. systems: FrameStart (window events, input)
//   3. Start() of components enabled since the last frame
//   4. fixed steps from the accumulator, at most maxStepsPerFrame: FixedUpdate, then systems PhysicsStep
//   5. Update
//   6. scheduled calls that are due, then routines whose wait is over, then systems: AnimationUpdate
//      (the animators' IK pass)
//   7. LateUpdate
//   8. systems: Render
//   9. routines waiting for the end of the frame
//  10. deferred destruction, update-list upkeep, a pending scene load, systems: FrameEnd
// All on the calling thread; nothing here locks.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"

class Template;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void FrameStart() {}
    virtual void PhysicsStep(float dt) {}
    // After the frame's updates and routines, before LateUpdate: poses are final when cameras follow them.
    virtual void AnimationUpdate() {}
    virtual void Render() {}
    virtual void FrameEnd() {}
    virtual void SceneUnloading() {}
    virtual void SceneLoaded() {}
    virtual void ApplicationPause(bool paused) {}
    virtual void ApplicationQuit() {}
    virtual void LayerChanged(GameObject& go) {}
    // Around the parallel part of a fixed step (see Component::FixedStepWork): before it, a system brings
    // up to date whatever the workers will only read; between the two calls nothing may change it.
    virtual void ParallelWorkBegins() {}
    virtual void ParallelWorkEnds() {}
};

struct SceneInfo {
    std::string name;
    int buildIndex = -1;
    int handle = 0;
    bool isLoaded = false;
};

// Progress of an asynchronous scene load. Kept alive by the engine until done.
struct AsyncOperation {
    float progress = 0.0f;  // 0..1; 0.9 while waiting for allowSceneActivation
    bool isDone = false;
    bool allowSceneActivation = true;
    bool failed = false;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    static Engine* current() { return current_; }

    // ---- the frame
    void Frame(double unscaledDelta);
    void RunFrames(int count, double frameTime);
    // Ends the run after this frame; a non-zero exit code says the run failed (a headless run exits with it).
    void RequestQuit(int exitCode = 0) {
        quitRequested_ = true;
        if (exitCode != 0) exitCode_ = exitCode;
    }
    bool quitRequested() const { return quitRequested_; }
    int exitCode() const { return exitCode_; }
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    void Shutdown();  // OnApplicationQuit, destroy everything (called by the destructor too)

    // ---- clocks
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime : static_cast<float>(deltaTime_); }
    float unscaledDeltaTime() const { return inFixedStep_ ? fixedDeltaTime : static_cast<float>(unscaledDelta_); }
    float smoothDeltaTime() const { return static_cast<float>(smoothDelta_); }
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double unscaledTime() const { return unscaledTime_; }
    double realtimeSinceStartup() const { return realTime_; }
    double fixedTime() const { return fixedTime_; }
    uint64_t frameCount() const { return frameCount_; }
    uint64_t fixedStepCount() const { return fixedSteps_; }  // fixed steps begun so far
    // Grows whenever an object or a component is destroyed: a table of pointers built while this had the
    // same value points at live things only.
    uint64_t destructionCount() const { return destructions_; }
    bool inFixedStep() const { return inFixedStep_; }
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    float maxDeltaTime = 1.0f / 3.0f;
    int maxStepsPerFrame = 8;

    // ---- objects
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Destroys at the end of the frame (or after `delay` game seconds). Children go with their parent.
    void Destroy(GameObject* go, float delay = 0.0f);
    void Destroy(Component* c, float delay = 0.0f);
    void DestroyImmediate(GameObject* go);
    void DontDestroyOnLoad(GameObject* go);
    // A deep copy of a live object and its children, with every registered field copied and references
    // into the copied hierarchy redirected to the copies. Named "<name>(Clone)".
    GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
    GameObject* Instantiate(GameObject* original, const Vec3& pos, const Quat& rot, Transform* parent = nullptr);
    // A new object from a template file. nullptr (with an error line) when the template is bad.
    GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
    GameObject* Instantiate(const Template& t, const Vec3& pos, const Quat& rot, Transform* parent = nullptr);

    // ---- finding
    GameObject* Find(std::string_view name) const;
    std::vector<GameObject*> FindWithTag(std::string_view tag) const;
    GameObject* FindFirstWithTag(std::string_view tag) const;
    // Components on active objects, in creation order. The engine keeps one list per concrete class, so
    // this walks only the classes that are a T.
    template <class T> std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        FindObjectsOfType(out);
        return out;
    }
    // The same into a caller's vector (cleared first), for callers that ask every frame.
    template <class T> void FindObjectsOfType(std::vector<T*>& out) const {
        out.clear();
        int classes = 0;
        for (const auto& list : byClass_) {
            if (list.empty() || !component_types::Is<T>(list.front())) continue;
            if (++classes == 2) {  // several classes: gather, then restore creation order
                GatherOfType(out);
                return;
            }
            for (Component* c : list)
                if (!c->destroyed_ && c->gameObject_->activeInHierarchy_) out.push_back(component_types::Cast<T>(c));
        }
    }
    // The first component of type T that is active and enabled.
    template <class T> T* FindObjectOfType() const {
        Component* first = nullptr;
        for (const auto& list : byClass_) {
            if (list.empty() || !component_types::Is<T>(list.front())) continue;
            for (Component* c : list)
                if (c->live_ && !c->destroyed_) {
                    if (!first || c->seq_ < first->seq_) first = c;
                    break;
                }
        }
        return first ? component_types::Cast<T>(first) : nullptr;
    }
    // Root objects of the loaded scenes (persistent ones last), in creation order.
    std::vector<GameObject*> RootObjects() const;
    size_t objectCount() const { return objects_.size(); }

    // ---- scenes
    void SetBuildList(std::vector<std::string> scenes) { buildList_ = std::move(scenes); }
    const std::vector<std::string>& buildList() const { return buildList_; }
    int BuildIndexOf(std::string_view name) const;
    // Loads at the end of the current frame. Returns false (with an error line) for an unknown scene.
    bool LoadScene(int buildIndex);
    bool LoadScene(std::string_view name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    // Loads now, in the middle of the caller's frame (tests and the runner use it before the first frame).
    bool LoadSceneNow(int buildIndex);
    const SceneInfo& activeScene() const { return activeScene_; }

    // ---- systems
    // The first system that is a T. Ray queries and component hooks ask for their system many times a
    // step, so the answer is kept per type until the list of systems changes.
    template <class T> T* GetSystem() const {
        const size_t slot = SystemSlot<T>();
        if (!systemCacheOff_ && slot < systemCache_.size() && systemCache_[slot].known)
            return static_cast<T*>(systemCache_[slot].system);
        T* found = nullptr;
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) {
                found = t;
                break;
            }
        if (!systemCacheOff_) {
            if (slot >= systemCache_.size()) systemCache_.resize(slot + 1);
            systemCache_[slot] = {found, true};
        }
        return found;
    }
    template <class T, class... A> T* AddSystem(A&&... a) {
        systems_.push_back(std::make_unique<T>(std::forward<A>(a)...));
        systemCache_.clear();
        return static_cast<T*>(systems_.back().get());
    }
    template <class T> T* GetOrAddSystem() {
        if (T* s = GetSystem<T>()) return s;
        return AddSystem<T>();
    }

    // ---- what a headless run prints: components add their keys here
    nlohmann::json& report();
    // A component whose keys are costly to build writes them once, when the run ends: `write` is called by
    // WriteReports (the headless runner, just before it prints) or when the owner is destroyed before that.
    // Registering again for the same owner changes nothing, so a hook may ask every frame.
    template <class F> void WriteReportAtEnd(Component* owner, F&& write) {
        for (const ReportWriter& w : reportWriters_)
            if (w.owner == owner) return;
        reportWriters_.push_back({owner, std::function<void()>(std::forward<F>(write))});
    }
    void WriteReports();
    Random random;

    // ---- used by Component, GameObject and the data loader
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineHandle h);
    void StopRoutines(const Component* owner);
    void Invoke(Component* target, std::string_view method, float delay, float interval);
    void CancelInvoke(const Component* target, std::string_view method);  // "" = all, typed ones too
    bool IsInvoking(const Component* target, std::string_view method) const;
    // Typed scheduled calls; `ofTargetClass` false (a member of a class the target is not) logs and drops it.
    void Invoke(Component* target, const MemberCall& call, bool ofTargetClass, float delay, float interval);
    void CancelInvoke(const Component* target, const MemberCall& call);
    bool IsInvoking(const Component* target, const MemberCall& call) const;
    Component* Attach(GameObject& go, std::unique_ptr<Component> c, uint8_t hooks, const ComponentType* type);
    void OnActiveChanged(GameObject& go);
    void OnEnabledChanged(Component& c);
    void OnLayerChanged(GameObject& go);
    // Objects built by the loader are staged (invisible, not awake) until ActivateStaged.
    GameObject* CreateStaged(std::string name, Transform* parent);
    uint64_t runningRoutine() const { return runningRoutine_; }
    RoutineWait* WaitOf(uint64_t routineId);
    void ActivateStaged(const std::vector<GameObject*>& roots, int sceneHandle);
    void DiscardStaged(const std::vector<GameObject*>& roots);
    // Frees every staged object created since objectCount() was `mark` (a failed load).
    void DiscardStagedFrom(size_t mark);
    void ResumeRoutine(uint64_t id);  // internal: child routine finished
    void StartChildRoutine(uint64_t parentId, Routine child);

private:
    static constexpr int kStaging = -2;
    static constexpr int kPersistent = -1;
    struct RoutineEntry {
        uint64_t id;
        Routine::Handle h;
        Ref<Component> owner;
        uint64_t parent = 0;  // routine waiting on this one
        bool running = false;
        bool dead = false;
    };
    struct InvokeEntry {
        Ref<Component> target;
        std::string method;  // by name, when `member` holds none
        MemberCall member;
        double due;
        float interval;  // <= 0: once
        uint64_t seq;
        bool dead = false;
    };
    struct PendingDestroy {
        Ref<GameObject> go;
        Ref<Component> comp;
        double due;
    };
    struct ReportWriter {
        const Component* owner;
        std::function<void()> write;
    };
    void WriteReportOf(const Component* owner);
    struct PendingLoad {
        int buildIndex = -1;
        std::shared_ptr<AsyncOperation> op;
        int stage = 0;
        std::vector<GameObject*> staged;
    };

    template <class T> void GatherOfType(std::vector<T*>& out) const {
        out.clear();
        scratch_.clear();
        for (const auto& list : byClass_)
            if (!list.empty() && component_types::Is<T>(list.front()))
                for (Component* c : list)
                    if (!c->destroyed_ && c->gameObject_->activeInHierarchy_) scratch_.push_back(c);
        std::sort(scratch_.begin(), scratch_.end(), [](Component* a, Component* b) { return a->seq_ < b->seq_; });
        for (Component* c : scratch_) out.push_back(component_types::Cast<T>(c));
    }
    void ForgetDestroyedComponents();
    void RunStarts();
    template <void (Component::*Hook)()> void RunList(std::vector<Component*>& list);
    void RunFixedList();
    // Runs batch_ (components that split their fixed step) over the worker threads; see RunFixedList.
    void RunFixedBatch();
    void ResumeRoutines(bool endOfFrame);
    void Resume(RoutineEntry* e);
    void MergePending();
    void RunInvokes();
    void FlushDestroys();
    void CompactLists();
    void ProcessPendingLoad();
    bool BuildScene(int buildIndex, std::vector<GameObject*>& staged);
    void SwitchToStaged(int buildIndex, std::vector<GameObject*>& staged);
    void UnloadActiveScene();
    void DestroyNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void RefreshLive(Component& c);
    void Awaken(GameObject& go);
    void SetHierarchyActive(GameObject& go, bool parentActive);
    GameObject* CopyTree(GameObject* src, Transform* parent, std::map<const Object*, Object*>& map,
                         std::vector<std::pair<Component*, Component*>>& comps);

    static Engine* current_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> allComponents_;  // creation order
    std::vector<std::vector<Component*>> byClass_;  // by class id, each in creation order
    mutable std::vector<Component*> scratch_;
    std::vector<Transform*> activeWalk_;  // SetHierarchyActive's snapshots of children
    std::vector<Component*> fixedList_, updateList_, lateList_;
    std::vector<Component*> pendingList_;    // joined the lists during this frame
    std::vector<Component*> batch_;          // RunFixedList's run of split fixed steps
    std::vector<Component*> startQueue_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    // GetSystem's answers by type (a found system or none), dropped whenever systems_ changes; off while
    // the systems are destroyed, when a lookup must not see a system that is going away.
    struct SystemSlotEntry {
        void* system = nullptr;
        bool known = false;
    };
    mutable std::vector<SystemSlotEntry> systemCache_;
    bool systemCacheOff_ = false;
    static inline size_t nextSystemSlot_ = 0;
    template <class T> static size_t SystemSlot() {
        static const size_t slot = nextSystemSlot_++;
        return slot;
    }
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    uint64_t runningRoutine_ = 0;
    std::vector<InvokeEntry> invokes_;
    std::vector<PendingDestroy> destroys_;
    std::vector<std::string> buildList_;
    std::unique_ptr<PendingLoad> pendingLoad_;
    std::unique_ptr<nlohmann::json> report_;
    std::vector<ReportWriter> reportWriters_;
    std::vector<size_t> dueInvokes_;  // RunInvokes' scratch
    SceneInfo activeScene_;
    uint64_t nextSeq_ = 1, nextRoutine_ = 1, nextInvoke_ = 1;
    int nextSceneHandle_ = 1;
    double deltaTime_ = 0, unscaledDelta_ = 0, smoothDelta_ = 0, time_ = 0, unscaledTime_ = 0, realTime_ = 0;
    double fixedTime_ = 0, accumulator_ = 0;
    uint64_t frameCount_ = 0;
    uint64_t fixedSteps_ = 0;
    uint64_t destructions_ = 0;
    uint64_t flushedDestructions_ = 0;  // destructions_ when FlushDestroys last freed what they left
    bool inFixedStep_ = false;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    bool shutDown_ = false;
    bool listsDirty_ = false;
    bool componentDestroyed_ = false;
};

// The clocks of the current engine, by the names game code uses.
namespace Time {
inline float deltaTime() { return Engine::current()->deltaTime(); }
inline float unscaledDeltaTime() { return Engine::current()->unscaledDeltaTime(); }
inline float fixedDeltaTime() { return Engine::current()->fixedDeltaTime; }
inline float time() { return static_cast<float>(Engine::current()->time()); }
inline float unscaledTime() { return static_cast<float>(Engine::current()->unscaledTime()); }
inline float realtimeSinceStartup() { return static_cast<float>(Engine::current()->realtimeSinceStartup()); }
inline float timeScale() { return Engine::current()->timeScale; }
inline void SetTimeScale(float s) { Engine::current()->timeScale = s < 0.0f ? 0.0f : s; }
inline uint64_t frameCount() { return Engine::current()->frameCount(); }
}  // namespace Time

// Free helpers game code reads like the engine's vocabulary.
inline void Destroy(GameObject* go, float delay = 0.0f) { Engine::current()->Destroy(go, delay); }
inline void Destroy(Component* c, float delay = 0.0f) { Engine::current()->Destroy(c, delay); }
inline void DontDestroyOnLoad(GameObject* go) { Engine::current()->DontDestroyOnLoad(go); }
template <class T> T* FindObjectOfType() { return Engine::current()->FindObjectOfType<T>(); }
template <class T> std::vector<T*> FindObjectsOfType() { return Engine::current()->FindObjectsOfType<T>(); }

// Base of managers that exist once and outlive scene loads (the ad facade). Instance() finds and caches the
// first active component of type T; on creation the object is kept across scene loads and every later
// copy found is destroyed.
template <class T>
class Singleton : public Component {
public:
    static inline Ref<T> instance;
    static T* Instance() {
        if (!instance) instance = FindObjectOfType<T>();
        return instance.get();
    }
    void Awake() override {
        DontDestroyOnLoad(gameObject());
        auto all = FindObjectsOfType<T>();
        for (size_t i = 1; i < all.size(); ++i) Destroy(all[i]->gameObject());
    }
};
