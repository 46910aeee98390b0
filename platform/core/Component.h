#pragma once
// Base of every behaviour attached to a scene object. The engine calls the virtual hooks below; a component
// overrides only what it needs, and the engine only lists it for the per-frame calls it overrides.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

class GameObject;
class Transform;
class ComponentType;
class Component;
class Collider;
struct Collision;

// A member `void T::M()` of a component class, held without a template so the engine can queue it: which
// class it belongs to, the member pointer's bytes, and a function that calls it on a component of that
// class. Two are equal when they name the same member of the same class.
struct MemberCall {
    using Thunk = void (*)(Component& self, const MemberCall& call);
    static constexpr size_t kBytes = 2 * sizeof(void*);  // a member function pointer: address and adjustment
    const void* cls = nullptr;
    alignas(void*) unsigned char bytes[kBytes] = {};
    Thunk call = nullptr;  // null: no member

    template <class T> static MemberCall Of(void (T::*method)());
    bool operator==(const MemberCall& o) const { return cls == o.cls && std::memcmp(bytes, o.bytes, kBytes) == 0; }
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const { return transform_; }  // the object's, set when attached
    const std::string& name() const;
    bool CompareTag(std::string_view tag) const;
    const ComponentType* type() const { return type_; }
    // The engine's number for this component's concrete class (see component_types below).
    uint32_t classId() const { return classId_; }
    uint64_t creationOrder() const { return seq_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return live_; }

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // Lifecycle, in the order the engine calls them (see docs/ARCHITECTURE.md).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    // A fixed step in three parts, for a component whose step is mostly work on its own state (a vehicle):
    // when `splitsFixedStep()` is set, the engine may, instead of calling FixedUpdate, call FixedStepBegin
    // on the main thread in list order; for those that return true, FixedStepWork on the worker threads,
    // side by side with the others of an unbroken run of such components in the list; then FixedStepEnd
    // on the main thread in list order. FixedStepWork reads what the step found (the world as the last
    // physics step left it, what FixedStepBegin and the components before the run wrote) and writes only
    // the component's own state; whatever touches shared state (activating objects, sounds, particles)
    // belongs in Begin or End. A Begin may switch off a later member of the run (it then has no parts
    // this step, as FixedUpdate would have found it off); an End may not, since the later member's work
    // has run by then. FixedUpdate of such a component runs the three parts in turn, so the result is the
    // same either way, and the same for every thread count.
    virtual bool FixedStepBegin() { return false; }
    virtual void FixedStepWork() {}
    virtual void FixedStepEnd() {}
    bool splitsFixedStep() const { return splitsFixedStep_; }
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationQuit() {}

    // Physics contacts, delivered to the components of the object hit and of the root carrying the body.
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerStay(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionStay(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}

    // Timed routines owned by this component.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Scheduled calls, in game time, of a member of this component's own class:
    //     Invoke(&UI_Manager::ShowLevelComplete, 0.4f);
    //     InvokeRepeating(&RankManager::SetCarRank, 0.1f, 0.5f);
    // A member of a class this component is not is refused with an error line. A call dies with its object.
    template <class T> void Invoke(void (T::*method)(), float delay) { ScheduleMember(method, delay, 0.0f); }
    template <class T> void InvokeRepeating(void (T::*method)(), float delay, float interval) {
        ScheduleMember(method, delay, interval);
    }
    template <class T> void CancelInvoke(void (T::*method)());
    template <class T> bool IsInvoking(void (T::*method)()) const;
    // The same by the name of an operation in the component's Methods table, for calls that data names.
    // A typed call and a call by name are separate entries even when they reach the same member.
    void Invoke(std::string_view method, float delay);
    void InvokeRepeating(std::string_view method, float delay, float interval);
    void CancelInvoke();  // every scheduled call of this component, typed or by name
    void CancelInvoke(std::string_view method);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view method) const;

    enum Hooks : uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };

private:
    friend class Engine;
    friend class GameObject;
    template <class T> void ScheduleMember(void (T::*method)(), float delay, float interval) {
        // A member of another class would be called on the wrong object: refuse it before it is queued.
        ScheduleMember(MemberCall::Of(method), dynamic_cast<const T*>(this) != nullptr, delay, interval);
    }
    void ScheduleMember(const MemberCall& call, bool ofThisClass, float delay, float interval);
    void CancelMember(const MemberCall& call);
    bool IsInvokingMember(const MemberCall& call) const;
    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;  // &gameObject_->transform_, read by nearly every hook
    const ComponentType* type_ = nullptr;
    uint64_t seq_ = 0;       // creation order; update lists are sorted by it
    uint32_t classId_ = 0;   // concrete class, numbered when the first one is attached
    uint8_t hooks_ = 0;      // which of the per-frame hooks the type overrides
    uint8_t listed_ = 0;     // which update lists hold this component
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool live_ = false;      // awoken, enabled and active in hierarchy
    bool destroyed_ = false;

protected:
    bool splitsFixedStep_ = false;  // see FixedStepBegin
};

namespace member_call_detail {
template <class T> inline constexpr char kClassTag = 0;  // its address tells the classes apart
}

template <class T> MemberCall MemberCall::Of(void (T::*method)()) {
    static_assert(std::is_base_of_v<Component, T>, "a scheduled call is a member of a component class");
    static_assert(sizeof(method) <= kBytes);
    MemberCall c;
    c.cls = &member_call_detail::kClassTag<T>;
    std::memcpy(c.bytes, &method, sizeof(method));
    c.call = [](Component& self, const MemberCall& mc) {
        void (T::*m)();
        std::memcpy(&m, mc.bytes, sizeof(m));
        (static_cast<T&>(self).*m)();
    };
    return c;
}

template <class T> void Component::CancelInvoke(void (T::*method)()) { CancelMember(MemberCall::Of(method)); }
template <class T> bool Component::IsInvoking(void (T::*method)()) const {
    return IsInvokingMember(MemberCall::Of(method));
}

template <class T>
constexpr uint8_t ComponentHooksOf() {
    uint8_t h = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) h |= Component::kFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) h |= Component::kUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) h |= Component::kLateUpdate;
    return h;
}

// Type lookups without string compares. Every concrete component class gets a small number when its first
// instance is attached, every type asked for (GetComponent<T>, FindObjectsOfType<T>, interfaces such as
// WillRenderHandler included) gets one on first use, and the answer to "is class C a T?" is worked out once
// with a dynamic_cast and kept in a table. A lookup is then an index and a compare per component.
namespace component_types {
// [class id][queried type id]: 0 = not asked yet, 1 = is one, 2 = is not. A row per class, made when the
// class is numbered (on the main thread, as a component is attached); types asked for beyond the row's
// length are answered by a cast every time.
inline constexpr size_t kMaxQueries = 512;
inline std::vector<std::unique_ptr<std::atomic<uint8_t>[]>> isA;
int NewQueryId();
uint32_t ClassIdOf(const std::type_info& t);  // numbers a class on first sight

template <class T> int QueryId() {
    static const int id = NewQueryId();
    return id;
}

template <class T> bool Is(const Component* c) {
    // Asked from worker threads too (a vehicle's step looking at what a ray hit): a row never moves once
    // made, and a cell is written only with the one answer it can have.
    const size_t q = static_cast<size_t>(QueryId<T>());
    if (q >= kMaxQueries) return dynamic_cast<const T*>(c) != nullptr;
    std::atomic<uint8_t>& cell = isA[c->classId()][q];
    uint8_t v = cell.load(std::memory_order_relaxed);
    if (v == 0) {
        v = dynamic_cast<const T*>(c) ? 1 : 2;
        cell.store(v, std::memory_order_relaxed);
    }
    return v == 1;
}

// The cast once Is<T> said yes: free for component classes, a cross-cast for interfaces.
template <class T> T* Cast(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
    else return dynamic_cast<T*>(c);
}
}  // namespace component_types
