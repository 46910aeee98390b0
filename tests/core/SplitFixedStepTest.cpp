// Components that split their fixed step: the begin and end parts on the main thread in list order, the
// work on the worker threads beside the others of an unbroken run, and the same outcome whatever the
// thread count.
#include <atomic>
#include <string>
#include <thread>

#include "CoreFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Workers.h"

namespace {

int g_shared = 0;  // written by Counter's FixedUpdate only
std::thread::id g_main;

// Not split: adds one to the shared value in its step.
class Counter : public Component {
public:
    void FixedUpdate() override {
        ++g_shared;
        Journal().push_back(gameObject()->name + ".Fixed");
    }
};

class Splitter : public Component {
public:
    Splitter() { splitsFixedStep_ = true; }
    bool skip = false;
    int seen = -1;        // the shared value this step's work found
    int worked = 0;
    bool beginOffMain = false, endOffMain = false;
    void FixedUpdate() override {
        if (!FixedStepBegin()) return;
        FixedStepWork();
        FixedStepEnd();
    }
    bool FixedStepBegin() override {
        beginOffMain = beginOffMain || std::this_thread::get_id() != g_main;
        Journal().push_back(gameObject()->name + ".Begin");
        return !skip;
    }
    void FixedStepWork() override {
        seen = g_shared;
        ++worked;
        // Long enough that the parts of a run overlap on the workers.
        volatile int spin = 0;
        while (spin < 20000) spin = spin + 1;
    }
    void FixedStepEnd() override {
        endOffMain = endOffMain || std::this_thread::get_id() != g_main;
        Journal().push_back(gameObject()->name + ".End(" + std::to_string(seen) + ")");
    }
};

// Counts the brackets the engine puts around the workers' part.
class Bracket : public EngineSystem {
public:
    int begins = 0, ends = 0;
    bool open = false;
    void ParallelWorkBegins() override {
        ++begins;
        open = true;
    }
    void ParallelWorkEnds() override {
        ++ends;
        open = false;
    }
};

}  // namespace

RL_COMPONENT(Counter, "TestSplitCounter");
RL_COMPONENT(Splitter, "TestSplitter");

TEST_F(CoreTest, ASplitFixedStepEndsAsOneStepAfterTheOtherForEveryThreadCount) {
    g_main = std::this_thread::get_id();
    std::vector<std::string> first;
    for (int threads : {1, 2, 4, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Workers::SetCount(threads);
        engine_ = std::make_unique<Engine>();
        Journal().clear();
        g_shared = 0;
        Bracket* bracket = engine().AddSystem<Bracket>();
        // C0, a run of three splitters (the middle one skips its step), C1, a lone splitter, three more.
        GameObject* c0 = GameObject::Create("C0");
        c0->AddComponent<Counter>();
        std::vector<Splitter*> s;
        for (int i = 0; i < 3; ++i) s.push_back(GameObject::Create("S" + std::to_string(i))->AddComponent<Splitter>());
        s[1]->skip = true;
        GameObject::Create("C1")->AddComponent<Counter>();
        s.push_back(GameObject::Create("S3")->AddComponent<Splitter>());
        GameObject::Create("C2")->AddComponent<Counter>();
        for (int i = 4; i < 7; ++i) s.push_back(GameObject::Create("S" + std::to_string(i))->AddComponent<Splitter>());
        engine().RunFrames(3, 0.02);  // three fixed steps

        // Each work sees what the components before its run wrote, and nothing of its neighbours'.
        EXPECT_EQ(s[0]->seen, 7);
        EXPECT_EQ(s[1]->worked, 0) << "a begin that says no has no work and no end";
        EXPECT_EQ(s[2]->seen, 7);
        EXPECT_EQ(s[3]->seen, 8);
        for (int i = 4; i < 7; ++i) EXPECT_EQ(s[i]->seen, 9) << i;
        for (Splitter* x : s) {
            EXPECT_FALSE(x->beginOffMain) << x->name();
            EXPECT_FALSE(x->endOffMain) << x->name();
            if (x != s[1]) {
                EXPECT_EQ(x->worked, 3) << x->name();
            }
        }
        // Brackets only around runs of two or more that work on the workers: S0+S2 and S4..S6.
        EXPECT_EQ(bracket->begins, threads == 1 ? 0 : 2 * 3);
        EXPECT_EQ(bracket->ends, bracket->begins);
        EXPECT_FALSE(bracket->open);
        // The journal differs between one thread (each component's parts in turn) and several (begins of
        // a run, then its ends); the values every end saw do not.
        std::vector<std::string> ends;
        for (const std::string& line : Journal())
            if (line.find(".End(") != std::string::npos || line.find(".Fixed") != std::string::npos) ends.push_back(line);
        if (first.empty()) first = ends;
        else EXPECT_EQ(ends, first);
    }
    Workers::SetCount(1);
}
