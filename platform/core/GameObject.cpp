/*
 * Holds the GameObject operations that need the engine. The layer and active setters store the new
 * value first and notify the current Engine afterwards, so its handlers see the new state, and
 * with no engine they merely store. Creation, lookup and component attachment are forwarded to
 * Engine::current() and require one to exist.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Engine.h"
#include "platform/core/ComponentType.h"

GameObject::GameObject(std::string n) : name(std::move(n)) {}
GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
    // An index outside 0..31 is ignored silently, and setting the same layer again sends no
    // notification.
    if (layer < 0 || layer >= Layers::Count || layer == layer_) return;
    layer_ = layer;
    if (Engine* e = Engine::current()) e->OnLayerChanged(*this);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A destroyed object still records the flag, but the engine is not told.
    if (Engine* e = Engine::current(); e && !destroyed_) e->OnActiveChanged(*this);
}

void GameObject::OnParentChanged() {
    Engine* e = Engine::current();
    if (!e) return;
    // With no parent, the object keeps the scene handle it had.
    if (Transform* p = transform_.parent_; p && scene_ != p->owner_->scene_) {
        std::vector<Transform*> all;
        transform_.Descendants(all);
        for (Transform* t : all) t->owner_->scene_ = p->owner_->scene_;
    }
    // Sent even when the scene is unchanged, because the new parent may differ in active state
    // from the old one.
    e->OnActiveChanged(*this);
}

Component* GameObject::AddComponent(const ComponentType& type) {
    return engine_detail::Attach(*this, type.make(), type.hooks, &type);
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return Engine::current()->CreateObject(std::move(name), parent);
}

GameObject* GameObject::Find(std::string_view name) { return Engine::current()->Find(name); }

GameObject* GameObject::FindWithTag(std::string_view tag) { return Engine::current()->FindFirstWithTag(tag); }

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    return Engine::current()->FindWithTag(tag);
}

Component* engine_detail::Attach(GameObject& go, std::unique_ptr<Component> c, uint8_t hooks,
                                 const ComponentType* type) {
    return Engine::current()->Attach(go, std::move(c), hooks, type);
}

const ComponentType* engine_detail::TypeOf(const std::type_info& t) { return ComponentTypes::Find(std::type_index(t)); }
