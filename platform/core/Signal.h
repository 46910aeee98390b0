#pragma once
// A typed event channel. Listeners subscribe with the component that listens; the subscription ends
// when the returned handle is destroyed or reset, and a listener whose component has been destroyed is
// never called, even while its handle still lives somewhere.
//
//   struct LapCompleted { int lap; };
//   Signal<LapCompleted> lapCompleted;
//   sub_ = lapCompleted.Subscribe(this, [this](const LapCompleted& e) { Show(e.lap); });  // a member
//   lapCompleted.Emit({2});
//
// Emit calls the listeners in subscription order, synchronously. A listener may subscribe or unsubscribe
// others (or itself) while an event is delivered: new listeners hear the next event, removed ones are
// not called again.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace signal_detail {
struct Listener {
    uint64_t id = 0;
    bool owned = false;  // it has an owner, whose death ends it
    Ref<Component> owner;
    std::function<void(const void*)> call;
};
struct Core {
    std::vector<Listener> listeners;
    uint64_t nextId = 1;
    int emitting = 0;
    void Remove(uint64_t id);
    void Emit(const void* event);
    size_t Count() const;
};
}  // namespace signal_detail

class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept : core_(std::move(o.core_)), id_(o.id_) { o.id_ = 0; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            core_ = std::move(o.core_);
            id_ = o.id_;
            o.id_ = 0;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (auto core = core_.lock()) core->Remove(id_);
        core_.reset();
        id_ = 0;
    }
    bool active() const { return id_ != 0 && !core_.expired(); }

private:
    template <class E> friend class Signal;
    Subscription(std::weak_ptr<signal_detail::Core> core, uint64_t id) : core_(std::move(core)), id_(id) {}
    std::weak_ptr<signal_detail::Core> core_;
    uint64_t id_ = 0;
};

template <class E>
class Signal {
public:
    // `owner` may be null for a listener that is not a component (a test, a tool).
    [[nodiscard]] Subscription Subscribe(const Component* owner, std::function<void(const E&)> fn) {
        signal_detail::Listener l;
        l.id = core_->nextId++;
        l.owned = owner != nullptr;
        l.owner = const_cast<Component*>(owner);
        l.call = [fn = std::move(fn)](const void* e) { fn(*static_cast<const E*>(e)); };
        core_->listeners.push_back(std::move(l));
        return Subscription(core_, core_->listeners.back().id);
    }
    void Emit(const E& event) const { core_->Emit(&event); }
    // Listeners still subscribed and alive.
    size_t listeners() const { return core_->Count(); }

private:
    std::shared_ptr<signal_detail::Core> core_ = std::make_shared<signal_detail::Core>();
};
