#include "platform/core/Routine.h"

#include <exception>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("Routine stopped by an exception: {}", e.what());
    } catch (...) {
        Log::Error("Routine stopped by an exception");
    }
}

void Routine::await_suspend(Handle parent) {
    Engine* e = Engine::current();
    uint64_t parentId = e->runningRoutine();
    parent.promise().wait = RoutineWait{RoutineWait::Kind::Child, 0, e->frameCount(), {}, 0};
    // The child belongs to the same component as the parent.
    e->StartChildRoutine(parentId, std::move(*this));
}

void routine_detail::Awaiter::await_suspend(Routine::Handle h) {
    Engine* e = Engine::current();
    // Move, not copy: the awaiter is left empty. g++ 12 destroys a co_await operand's temporaries a
    // second time when a routine suspended on it is destroyed; an empty awaiter makes that harmless
    // (a copied condition would release whatever it captured twice).
    RoutineWait w = std::move(wait);
    wait = RoutineWait{};
    w.frame = e->frameCount();
    if (w.kind == RoutineWait::Kind::GameTime) w.until += e->time();
    if (w.kind == RoutineWait::Kind::RealTime) w.until += e->realtimeSinceStartup();
    h.promise().wait = std::move(w);
}

using K = RoutineWait::Kind;
routine_detail::Awaiter WaitSeconds(float s) { return {RoutineWait{K::GameTime, s, 0, {}, 0}}; }
routine_detail::Awaiter WaitRealSeconds(float s) { return {RoutineWait{K::RealTime, s, 0, {}, 0}}; }
routine_detail::Awaiter NextFrame() { return {RoutineWait{K::NextFrame, 0, 0, {}, 0}}; }
routine_detail::Awaiter EndOfFrame() { return {RoutineWait{K::EndOfFrame, 0, 0, {}, 0}}; }
routine_detail::Awaiter WaitUntil(std::function<bool()> c) { return {RoutineWait{K::Until, 0, 0, std::move(c), 0}}; }
routine_detail::Awaiter WaitWhile(std::function<bool()> c) {
    return {RoutineWait{K::Until, 0, 0, [c = std::move(c)] { return !c(); }, 0}};
}
