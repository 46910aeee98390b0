#include <algorithm>

#include "tests/core/CoreFixture.h"

namespace {
class Waiter : public Component {
public:
    std::vector<std::string> log;
    // Binds the strings that Invoke and InvokeRepeating take to member functions. Scheduling a
    // name that isn't entered here logs an error and leaves nothing pending.
    static void Methods(MethodTable<Waiter>& m) {
        m("Ring", &Waiter::Ring);
        m("Tick", &Waiter::Tick);
    }
    void Ring() { log.push_back("ring@" + std::to_string(Engine::current()->frameCount())); }
    void Tick() { ++ticks; }
    int ticks = 0;

    Routine Seconds(float s) {
        log.push_back("begin");
        co_await WaitSeconds(s);
        log.push_back("after@" + std::to_string(Engine::current()->frameCount()));
    }
    Routine Frames() {
        co_await NextFrame();
        log.push_back("frame@" + std::to_string(Engine::current()->frameCount()));
        co_await EndOfFrame();
        log.push_back("end@" + std::to_string(Engine::current()->frameCount()));
    }
    Routine Real(float s) {
        co_await WaitRealSeconds(s);
        log.push_back("real");
    }
    Routine Child() {
        co_await WaitSeconds(0.1f);
        log.push_back("child");
    }
    // Awaiting another Routine suspends this one until the child has finished, so "child" is
    // logged before "parent".
    Routine Parent() {
        co_await Child();
        log.push_back("parent");
    }
    Routine Until(bool* flag) {
        // The lambda copies the pointer, not the bool, so a later write by the caller ends the
        // wait. The bool must therefore outlive the routine's last check. As a named local the
        // lambda stays in the coroutine frame for the whole wait.
        auto raised = [flag] { return *flag; };
        co_await WaitUntil(raised);
        log.push_back("until");
    }
};
RL_COMPONENT(Waiter, "TestWaiter");
}  // namespace

TEST_F(CoreTest, RoutineRunsToFirstWaitAtOnceThenResumesAfterGameTime) {
    auto* w = GameObject::Create("W")->AddComponent<Waiter>();
    w->StartRoutine(w->Seconds(0.5f));
    // "begin" is there before a frame has run, because StartRoutine runs the body up to its first
    // wait.
    EXPECT_EQ(w->log, std::vector<std::string>{"begin"});
    Frames(29);  // 0.483 s
    EXPECT_EQ(w->log.size(), 1u);
    Frames(2);
    ASSERT_EQ(w->log.size(), 2u);
    EXPECT_EQ(w->log[1], "after@30");
}

TEST_F(CoreTest, NextFrameAndEndOfFrame) {
    auto* w = GameObject::Create("W")->AddComponent<Waiter>();
    w->StartRoutine(w->Frames());
    Frames(2);
    // Equal frame numbers show that EndOfFrame resumes later in the same frame that NextFrame
    // resumed in.
    EXPECT_EQ(w->log, (std::vector<std::string>{"frame@1", "end@1"}));
}

TEST_F(CoreTest, TimeScaleZeroFreezesGameTimeWaitsButNotRealTime) {
    auto* w = GameObject::Create("W")->AddComponent<Waiter>();
    w->StartRoutine(w->Seconds(0.1f));
    w->StartRoutine(w->Real(0.1f));
    w->Invoke("Ring", 0.1f);
    Time::SetTimeScale(0.0f);
    Frames(60);
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin", "real"}));
    EXPECT_TRUE(w->IsInvoking("Ring"));
    Time::SetTimeScale(1.0f);
    // Ten frames are about 0.167 s of game time, enough for both the 0.1 s wait and the 0.1 s call
    // that stood still. "after" and "ring" bring the log from two entries to four.
    Frames(10);
    EXPECT_EQ(w->log.size(), 4u);
    EXPECT_FALSE(w->IsInvoking("Ring"));
}

TEST_F(CoreTest, NoPhysicsStepsAtTimeScaleZero) {
    GameObject::Create("A")->AddComponent<Recorder>();
    Time::SetTimeScale(0.0f);
    Frames(30);
    for (auto& s : Journal()) EXPECT_EQ(s.find("FixedUpdate"), std::string::npos) << s;
}

TEST_F(CoreTest, PhysicsStepsFollowTheAccumulatorWithACap) {
    GameObject::Create("A")->AddComponent<Recorder>();
    // Clears the journal first, so the count covers just the steps of this one frame.
    auto stepsIn = [this](double frameTime) {
        Journal().clear();
        engine().Frame(frameTime);
        int steps = 0;
        for (auto& s : Journal()) steps += s == "A.FixedUpdate";
        return steps;
    };
    int steps = 0;
    for (int i = 0; i < 60; ++i) steps += stepsIn(1.0 / 60.0);
    EXPECT_EQ(steps, 50);  // one second of 1/60 s frames: 50 steps of 0.02 s

    // A long frame runs at most maxStepsPerFrame steps, and the time it could not simulate is dropped: the
    // frames after it run their usual one step or none, instead of replaying the backlog at the cap.
    struct Case {
        const char* name;
        double frame;       // seconds, before the maxDeltaTime cap
        int maxSteps;
        int stepsInFrame;   // steps the long frame runs
    } cases[] = {
        {"a 5 s hitch, capped at maxDeltaTime then at 8 steps", 5.0, 8, 8},
        {"a 0.3 s frame at a cap of 3 steps", 0.3, 3, 3},
        {"a 0.1 s frame under the cap runs all its steps", 0.1, 8, 5},
    };
    for (const Case& c : cases) {
        engine().maxStepsPerFrame = c.maxSteps;
        stepsIn(1.0 / 60.0);  // leaves at most one step's time in the accumulator
        EXPECT_EQ(stepsIn(c.frame), c.stepsInFrame) << c.name;
        int after = 0;
        // Had the 0.3 s frame kept its other 12 steps, these three frames would run 3 steps each,
        // 9 in all.
        for (int i = 0; i < 3; ++i) after += stepsIn(1.0 / 60.0);
        EXPECT_LE(after, 3) << c.name;  // 0.05 s of frames plus at most one step left over
        EXPECT_GE(after, 2) << c.name;
    }
}

TEST_F(CoreTest, RoutinesStopWhenTheObjectIsDeactivatedOrDestroyed) {
    GameObject* a = GameObject::Create("A");
    auto* wa = a->AddComponent<Waiter>();
    wa->StartRoutine(wa->Seconds(0.1f));
    a->SetActive(false);
    a->SetActive(true);  // re-activation does not bring the routine back
    // 0.5 s is well past the 0.1 s wait, so a surviving routine would have added a second entry.
    Frames(30);
    EXPECT_EQ(wa->log, std::vector<std::string>{"begin"});

    GameObject* b = GameObject::Create("B");
    auto* wb = b->AddComponent<Waiter>();
    wb->StartRoutine(wb->Seconds(0.1f));
    Destroy(b);
    Frames(30);  // would crash or log if the routine outlived its component
    EXPECT_EQ(engine().Find("B"), nullptr);
}

TEST_F(CoreTest, DisablingTheComponentKeepsItsRoutines) {
    auto* w = GameObject::Create("W")->AddComponent<Waiter>();
    w->StartRoutine(w->Seconds(0.1f));
    // Unlike deactivating the object, this leaves the wait running: 10 frames pass its 0.1 s and
    // "after" is logged.
    w->SetEnabled(false);
    Frames(10);
    EXPECT_EQ(w->log.size(), 2u);
}

TEST_F(CoreTest, StopRoutineByHandleAndNestedRoutines) {
    auto* w = GameObject::Create("W")->AddComponent<Waiter>();
    RoutineHandle h = w->StartRoutine(w->Seconds(0.1f));
    // "begin" was logged at the start, so stopping the routine only prevents its "after" entry.
    w->StopRoutine(h);
    w->StartRoutine(w->Parent());
    bool flag = false;
    w->StartRoutine(w->Until(&flag));
    Frames(12);
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin", "child", "parent"}));
    flag = true;
    Frames(1);
    EXPECT_EQ(w->log.back(), "until");
}

TEST_F(CoreTest, ScheduledCallsOnceRepeatingAndCancel) {
    auto* w = GameObject::Create("W")->AddComponent<Waiter>();
    w->InvokeRepeating("Tick", 0.5f, 0.25f);
    w->Invoke("Ring", 0.2f);
    Frames(60);  // 1 s: ticks at 0.5, 0.75, 1.0
    EXPECT_EQ(w->ticks, 3);
    EXPECT_EQ(w->log.size(), 1u);
    w->CancelInvoke("Tick");
    EXPECT_FALSE(w->IsInvoking("Tick"));
    // Another second would bring four more ticks if the repeat were still scheduled.
    Frames(60);
    EXPECT_EQ(w->ticks, 3);
}

TEST_F(CoreTest, ScheduledCallsDieWithTheirObjectAndUnknownNamesAreLogged) {
    GameObject* go = GameObject::Create("W");
    auto* w = go->AddComponent<Waiter>();
    w->Invoke("Ring", 0.1f);
    Destroy(go);
    Frames(30);  // the pending call must not run on a freed component
    LogCapture log;
    auto* w2 = GameObject::Create("W2")->AddComponent<Waiter>();
    // The error comes from Invoke itself, before another frame runs, even with a delay of zero.
    w2->Invoke("NoSuchThing", 0.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Trying to Invoke method: TestWaiter.NoSuchThing couldn't be called."));
    EXPECT_FALSE(w2->IsInvoking());
}

namespace {
// Scheduled calls by member: each call appends "<what>@<frame>" so the order across kinds shows.
class Alarm : public Component {
public:
    std::vector<std::string> log;
    static void Methods(MethodTable<Alarm>& m) { m("Named", &Alarm::Named); }
    void Named() { Note("named"); }
    void Typed() { Note("typed"); }
    void Other() { Note("other"); }
    // Schedules its follow-up from inside a scheduled call (the queue grows while it runs).
    void Chain() {
        Note("chain");
        for (int i = 0; i < 64; ++i) Invoke(&Alarm::Other, 10.0f + i);
        Invoke(&Alarm::Typed, 0.0f);
    }
    virtual void Hook() { Note("base-hook"); }

protected:
    void Note(const char* what) { log.push_back(std::string(what) + "@" + std::to_string(Engine::current()->frameCount())); }
};
class LoudAlarm : public Alarm {
public:
    void Hook() override { Note("derived-hook"); }
};
RL_COMPONENT(Alarm, "TestAlarm");
RL_COMPONENT(LoudAlarm, "TestLoudAlarm");
}  // namespace

TEST_F(CoreTest, TypedScheduledCallsRunLikeNamedOnesInOneQueue) {
    auto* a = GameObject::Create("A")->AddComponent<Alarm>();
    // Same due time: the order of scheduling decides, whatever the kind of call.
    a->Invoke(&Alarm::Typed, 0.1f);
    a->Invoke("Named", 0.1f);
    a->Invoke(&Alarm::Other, 0.05f);
    EXPECT_TRUE(a->IsInvoking(&Alarm::Typed));
    EXPECT_TRUE(a->IsInvoking("Named"));
    Frames(8);  // 0.133 s
    EXPECT_EQ(a->log, (std::vector<std::string>{"other@3", "typed@7", "named@7"}));
    EXPECT_FALSE(a->IsInvoking(&Alarm::Typed));
    EXPECT_FALSE(a->IsInvoking());
}

TEST_F(CoreTest, TypedRepeatingCallsKeepTheirIntervalAndCancelByMember) {
    auto* a = GameObject::Create("A")->AddComponent<Alarm>();
    a->InvokeRepeating(&Alarm::Typed, 0.5f, 0.25f);
    a->InvokeRepeating(&Alarm::Other, 0.5f, 0.25f);
    Frames(60);  // 1 s: each at 0.5, 0.75, 1.0
    EXPECT_EQ(std::count_if(a->log.begin(), a->log.end(), [](auto& l) { return l.rfind("typed", 0) == 0; }), 3);
    a->CancelInvoke(&Alarm::Typed);  // only that member
    EXPECT_FALSE(a->IsInvoking(&Alarm::Typed));
    EXPECT_TRUE(a->IsInvoking(&Alarm::Other));
    a->log.clear();
    Frames(30);  // 1.5 s: "other" at 1.25 and 1.5
    EXPECT_EQ(a->log, (std::vector<std::string>{"other@75", "other@90"}));
    a->CancelInvoke();  // everything, typed included
    EXPECT_FALSE(a->IsInvoking());
}

TEST_F(CoreTest, TypedAndNamedCallsAreSeparateEntries) {
    auto* a = GameObject::Create("A")->AddComponent<Alarm>();
    a->Invoke("Named", 0.1f);
    a->Invoke(&Alarm::Named, 0.1f);
    a->CancelInvoke("Named");  // the call by name only
    EXPECT_FALSE(a->IsInvoking("Named"));
    EXPECT_TRUE(a->IsInvoking(&Alarm::Named));
    Frames(10);
    EXPECT_EQ(a->log, std::vector<std::string>{"named@7"});
    a->Invoke(&Alarm::Named, 0.1f);
    a->CancelInvoke(&Alarm::Named);
    EXPECT_FALSE(a->IsInvoking());
}

TEST_F(CoreTest, TypedCallsReachOverridesDieWithTheObjectAndSurviveAGrowingQueue) {
    auto* loud = GameObject::Create("L")->AddComponent<LoudAlarm>();
    loud->Invoke(&Alarm::Hook, 0.0f);  // a virtual member: the override runs
    GameObject* go = GameObject::Create("A");
    auto* a = go->AddComponent<Alarm>();
    a->Invoke(&Alarm::Typed, 0.1f);
    auto* chain = GameObject::Create("C")->AddComponent<Alarm>();
    chain->Invoke(&Alarm::Chain, 0.0f);
    Destroy(go);
    Frames(30);  // the pending call must not run on a freed component
    EXPECT_EQ(loud->log, std::vector<std::string>{"derived-hook@1"});
    EXPECT_EQ(chain->log, (std::vector<std::string>{"chain@1", "typed@2"}));
    EXPECT_TRUE(chain->IsInvoking(&Alarm::Other));
}

TEST_F(CoreTest, AMemberOfAnotherClassIsRefusedWithAnError) {
    LogCapture log;
    auto* w = GameObject::Create("W")->AddComponent<Waiter>();
    // Spelled the way a copy-paste slip reads: a member of a class the component is not.
    w->Invoke(&Alarm::Typed, 0.0f);
    w->InvokeRepeating(&Alarm::Typed, 0.0f, 1.0f);
    EXPECT_FALSE(w->IsInvoking());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Trying to Invoke a member of another class on TestWaiter"));
    Frames(5);
    EXPECT_TRUE(w->log.empty());
}

TEST_F(CoreTest, ClocksInsideAPhysicsStepReadTheStepLength) {
    struct Probe : Component {
        float seen = -1;
        void FixedUpdate() override { seen = Time::deltaTime(); }
    };
    auto* p = GameObject::Create("P")->AddComponent<Probe>();
    // 0.05 s holds at least two 0.02 s steps, so seen can't keep its initial -1.
    Frames(3);
    EXPECT_FLOAT_EQ(p->seen, 0.02f);
    EXPECT_NEAR(Time::deltaTime(), 1.0f / 60.0f, 1e-6f);
}
