#pragma once
// Base of every behaviour attached to a scene object. The engine calls the virtual hooks below; a component
// overrides only what it needs, and the engine only lists it for the per-frame calls it overrides.
#include <cstdint>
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
class Collider;
struct Collision;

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

    // Scheduled calls of a named operation (registered in the component's Methods table), in game time.
    void Invoke(std::string_view method, float delay);
    void InvokeRepeating(std::string_view method, float delay, float interval);
    void CancelInvoke();
    void CancelInvoke(std::string_view method);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view method) const;

    enum Hooks : uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };

private:
    friend class Engine;
    friend class GameObject;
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
};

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
// [class id][queried type id]: 0 = not asked yet, 1 = is one, 2 = is not.
inline std::vector<std::vector<uint8_t>> isA;
int NewQueryId();
uint32_t ClassIdOf(const std::type_info& t);  // numbers a class on first sight

template <class T> int QueryId() {
    static const int id = NewQueryId();
    return id;
}

template <class T> bool Is(const Component* c) {
    auto& row = isA[c->classId()];
    const size_t q = static_cast<size_t>(QueryId<T>());
    if (q >= row.size()) row.resize(q + 1, 0);
    if (row[q] == 0) row[q] = dynamic_cast<const T*>(c) ? 1 : 2;
    return row[q] == 1;
}

// The cast once Is<T> said yes: free for component classes, a cross-cast for interfaces.
template <class T> T* Cast(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
    else return dynamic_cast<T*>(c);
}
}  // namespace component_types
