#pragma once
// Timed routines: C++20 coroutines started by a component. A routine runs at once up to its first wait,
// then the engine resumes it between frames when its wait is over:
//
//   Routine Blink() {
//       while (true) { label->SetActive(!label->activeSelf()); co_await WaitSeconds(0.5f); }
//   }
//   StartRoutine(Blink());
//
// Waits: WaitSeconds (game time, stops at time scale 0), WaitRealSeconds (unscaled), NextFrame, EndOfFrame
// (after rendering), WaitUntil / WaitWhile (checked once a frame), and another Routine (co_await runs it to
// its end). A routine dies when its component's object is deactivated or destroyed, or when stopped.
//
// Name a capturing condition before awaiting it:
//   auto loaded = [op] { return op->isDone; };
//   co_await WaitUntil(loaded);
// g++ 12 destroys a lambda written inside a co_await expression twice, so whatever it captured by value
// (a shared_ptr, a string) is released twice. tests/core checks the sources for that pattern.
#include "platform/core/Compat.h"  // <coroutine>, or what an older library has of it
#include <cstdint>
#include <functional>
#include <utility>

struct RoutineWait {
    enum class Kind : uint8_t { None, GameTime, RealTime, NextFrame, EndOfFrame, Until, Child };
    Kind kind = Kind::None;
    double until = 0.0;
    uint64_t frame = 0;             // frame in which the wait began; resumes in a later frame
    std::function<bool()> cond;     // Until: resume when true
    uint64_t child = 0;             // Child: id of the routine being waited on
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    Handle Release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

    // co_await on a Routine runs it as a child routine of the same owner and waits for its end.
    bool await_ready() const noexcept { return !h_; }
    void await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle h_;
};

// Identifies a running routine, for StopRoutine. 0 is "none".
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

namespace routine_detail {
struct Awaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
}  // namespace routine_detail

routine_detail::Awaiter WaitSeconds(float gameSeconds);
routine_detail::Awaiter WaitRealSeconds(float seconds);
routine_detail::Awaiter NextFrame();
routine_detail::Awaiter EndOfFrame();
routine_detail::Awaiter WaitUntil(std::function<bool()> condition);
routine_detail::Awaiter WaitWhile(std::function<bool()> condition);
