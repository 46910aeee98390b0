#pragma once
// A scene object: a name, a tag, a layer, an active flag, a transform in a hierarchy and a list of
// components. The engine owns every object; game code holds raw pointers only for the duration of a call
// and Ref<GameObject> for anything kept.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Layers.h"
#include "platform/core/Transform.h"

class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    std::string id;  // id from the scene or template file, used by references and dumps

    int layer() const { return layer_; }
    void SetLayer(int layer);  // takes effect at once, physics included
    bool CompareTag(std::string_view t) const { return tag == t; }

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    int sceneHandle() const { return scene_; }

    // Components
    template <class T> T* AddComponent();
    Component* AddComponent(const ComponentType& type);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_ && component_types::Is<T>(c.get())) return component_types::Cast<T>(c.get());
        return nullptr;
    }
    template <class T> void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->destroyed_ && component_types::Is<T>(c.get())) out.push_back(component_types::Cast<T>(c.get()));
    }
    // Grows whenever a component joins or leaves the object: a cached sibling lookup is still good while
    // this has not changed (see CachedSibling).
    uint32_t componentsVersion() const { return componentsVersion_; }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    // Depth-first, this object first; inactive objects are skipped unless includeInactive.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* c : transform_.children())
            if (T* t = c->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents(out);
        for (Transform* c : transform_.children()) c->gameObject()->GetComponentsInChildren(out, includeInactive);
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }
    template <class T> T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }

    // Creates an empty active object in the active scene.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    // The first active object with this name (in creation order), or nullptr.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    void OnParentChanged();
    void RefreshActive(bool parentActive);

    Transform transform_{this};
    std::vector<std::unique_ptr<Component>> components_;
    uint32_t componentsVersion_ = 1;
    int layer_ = 0;
    int scene_ = 0;           // handle of the scene the object belongs to
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set once the object joins a loaded scene
    bool destroyed_ = false;
};

namespace engine_detail {
Component* Attach(GameObject& go, std::unique_ptr<Component> c, uint8_t hooks, const ComponentType* type);
const ComponentType* TypeOf(const std::type_info& t);
}  // namespace engine_detail

template <class T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>();
    T* raw = c.get();
    engine_detail::Attach(*this, std::move(c), ComponentHooksOf<T>(), engine_detail::TypeOf(typeid(T)));
    return raw;
}

// A sibling component a component asks for every frame: looked up again only when its object's
// component list changed. Not copied with the component (a copy looks it up afresh).
template <class T>
class CachedSibling {
public:
    CachedSibling() = default;
    CachedSibling(const CachedSibling&) {}
    CachedSibling& operator=(const CachedSibling&) { version_ = 0; return *this; }
    T* Get(const GameObject* go) const {
        if (version_ != go->componentsVersion()) {
            found_ = go->GetComponent<T>();
            version_ = go->componentsVersion();
        }
        return found_;
    }

private:
    mutable T* found_ = nullptr;
    mutable uint32_t version_ = 0;  // 0: never looked up (objects start at 1)
};

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return gameObject_->GetComponentInChildren<T>(inc); }
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }
