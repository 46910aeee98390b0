// The typed event channel: who hears an event, and who no longer does.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Signal.h"

namespace {
// Drives a small event channel through subscribing, emitting and unsubscribing. Each recording
// callback appends its own tag and the event's number to one vector, so a single comparison shows
// both who was called and in what order. The tests end listeners through the handle, through the
// component's death, and from inside a running callback.
struct Ping {
    int n;
};
class Ear : public Component {};
}  // namespace

TEST(Signal, ListenersHearEventsUntilTheirSubscriptionOrTheirComponentEnds) {
    Engine engine;
    Signal<Ping> signal;
    std::vector<std::string> heard;
    Ear* ear = GameObject::Create("Ear")->AddComponent<Ear>();

    Subscription a = signal.Subscribe(nullptr, [&](const Ping& p) { heard.push_back("a" + std::to_string(p.n)); });
    // This one's handle outlives its component: the component's death alone ends it.
    Subscription b = signal.Subscribe(ear, [&](const Ping& p) { heard.push_back("b" + std::to_string(p.n)); });
    signal.Emit({1});
    Destroy(ear->gameObject());
    // A frame runs between Destroy and the next Emit; after it "b2" must be missing while "a2" is
    // still heard.
    engine.Frame(0.02);
    signal.Emit({2});
    a.Reset();
    signal.Emit({3});
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "a2"}));
    // Zero although handle b is still in scope.
    EXPECT_EQ(signal.listeners(), 0u);
}

TEST(Signal, ListenersMayJoinAndLeaveWhileAnEventIsDelivered) {
    Signal<Ping> signal;
    std::vector<std::string> heard;
    Subscription late, second;
    Subscription first = signal.Subscribe(nullptr, [&](const Ping& p) {
        heard.push_back("first" + std::to_string(p.n));
        second.Reset();  // leaves before its turn: not called for this event
        if (!late.active())
            late = signal.Subscribe(nullptr, [&](const Ping& q) { heard.push_back("late" + std::to_string(q.n)); });
    });
    second = signal.Subscribe(nullptr, [&](const Ping& p) { heard.push_back("second" + std::to_string(p.n)); });
    signal.Emit({1});
    signal.Emit({2});
    // Event 1 reaches only first, since late joins during it; event 2 reaches first, then late.
    EXPECT_EQ(heard, (std::vector<std::string>{"first1", "first2", "late2"}));
}

TEST(Signal, ASubscriptionOutlivingItsChannelIsHarmless) {
    Subscription s;
    {
        Signal<Ping> signal;
        s = signal.Subscribe(nullptr, [](const Ping&) {});
        EXPECT_TRUE(s.active());
    }
    EXPECT_FALSE(s.active());
    s.Reset();
}
