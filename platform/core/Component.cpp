/*
 * Gives components their class numbers for fast type lookups and forwards enabling, timed routines
 * and scheduled calls to the engine. Nothing is queued here: each forwarding method passes the
 * component itself as owner or target to Engine::current(), so an engine must exist when one is
 * called.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"

#include <typeindex>
#include <unordered_map>

int component_types::NewQueryId() {
    static std::atomic<int> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

uint32_t component_types::ClassIdOf(const std::type_info& t) {
    static std::unordered_map<std::type_index, uint32_t> ids;
    // The new number is the row count before the append, so a class's id is the index of its row:
    // with 3 rows, a new class gets 3. The cells start at 0, "not asked yet".
    auto [it, added] = ids.try_emplace(std::type_index(t), static_cast<uint32_t>(isA.size()));
    if (added) isA.emplace_back(new std::atomic<uint8_t>[kMaxQueries]{});
    return it->second;
}

const std::string& Component::name() const { return gameObject_->name; }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->tag == tag; }

void Component::SetEnabled(bool enabled) {
    // Setting the same value again must not reach the engine, and a destroyed component can't be
    // revived.
    if (enabled_ == enabled || destroyed_) return;
    enabled_ = enabled;
    Engine::current()->OnEnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) { return Engine::current()->StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(RoutineHandle h) { Engine::current()->StopRoutine(h); }
void Component::StopAllRoutines() { Engine::current()->StopRoutines(this); }

void Component::Invoke(std::string_view method, float delay) { Engine::current()->Invoke(this, method, delay, 0.0f); }
void Component::InvokeRepeating(std::string_view method, float delay, float interval) {
    Engine::current()->Invoke(this, method, delay, interval);
}
void Component::ScheduleMember(const MemberCall& call, bool ofThisClass, float delay, float interval) {
    Engine::current()->Invoke(this, call, ofThisClass, delay, interval);
}
void Component::CancelMember(const MemberCall& call) { Engine::current()->CancelInvoke(this, call); }
bool Component::IsInvokingMember(const MemberCall& call) const { return Engine::current()->IsInvoking(this, call); }
void Component::CancelInvoke() { Engine::current()->CancelInvoke(this, std::string_view{}); }
void Component::CancelInvoke(std::string_view method) {
    // The engine reads an empty name as "every call", so an empty name is stopped here and cancels
    // nothing.
    if (!method.empty()) Engine::current()->CancelInvoke(this, method);
}
bool Component::IsInvoking() const { return Engine::current()->IsInvoking(this, std::string_view{}); }
bool Component::IsInvoking(std::string_view method) const {
    return !method.empty() && Engine::current()->IsInvoking(this, method);
}
