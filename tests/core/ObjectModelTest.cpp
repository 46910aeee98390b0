/*
 * Checks the object model from creation to destruction: the order of lifecycle calls, activation,
 * deferred and immediate destruction, weak references, hierarchy, lookups, cloning and a singleton
 * that outlives its scene. Most lifecycle tests let Recorder components write to the journal, run
 * frames of 1/60 s and compare what Take returns. Destroy acts only at a frame end, so those tests
 * run frames before they look, while DestroyImmediate needs none.
 */
#include "tests/core/CoreFixture.h"

RL_COMPONENT(Recorder, "TestRecorder");

namespace {
// Copies the journal before emptying it, so each check sees only the calls made since the last
// Take.
std::vector<std::string> Take() {
    auto j = Journal();
    Journal().clear();
    return j;
}
}  // namespace

TEST_F(CoreTest, LifecycleRunsInDocumentedOrder) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Recorder>();
    // Both calls have run before any frame, while Start waits for the first one.
    EXPECT_EQ(Take(), (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
    // 1/60 s frames with a 0.02 s step: the first frame has no physics step, the second has one.
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A.Start", "A.Update", "A.LateUpdate"}));
    Frames(1);
    // Two frames make 0.0333 s, enough for one step of 0.02 s, with 0.0133 s carried over.
    EXPECT_EQ(Take(), (std::vector<std::string>{"A.FixedUpdate", "A.Update", "A.LateUpdate"}));
}

TEST_F(CoreTest, ReactivationCallsEnableAgainButAwakeAndStartOnce) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Recorder>();
    Frames(1);
    Take();
    go->SetActive(false);
    // This frame's physics step passes while the object is inactive and leaves no entry. The time
    // carried over is still enough for one step in the next frame.
    Frames(1);
    go->SetActive(true);
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A.OnDisable", "A.OnEnable", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
}

TEST_F(CoreTest, InactiveObjectAwakensOnFirstActivation) {
    GameObject* parent = GameObject::Create("P");
    parent->SetActive(false);
    GameObject* child = GameObject::Create("C", parent->transform());
    child->AddComponent<Recorder>();
    Frames(2);
    // The child is active itself, but its parent is not, so even Awake is held back until the
    // whole chain is active.
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"C.Awake", "C.OnEnable"}));
    EXPECT_TRUE(child->activeInHierarchy());
}

TEST_F(CoreTest, DisabledComponentGetsAwakeButNoUpdates) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    r->SetEnabled(false);
    Frames(3);
    // The component was enabled when it was added, so OnEnable had already run. Start had not, and
    // it stays pending through the three disabled frames.
    EXPECT_EQ(Take(), (std::vector<std::string>{"A.Awake", "A.OnEnable", "A.OnDisable"}));
    r->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A.OnEnable", "A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
}

TEST_F(CoreTest, UpdateOrderIsCreationOrderEvenAfterReEnable) {
    auto* a = GameObject::Create("A")->AddComponent<Recorder>();
    GameObject::Create("B")->AddComponent<Recorder>();
    Frames(1);
    a->SetEnabled(false);
    Frames(1);
    // Enabled again after B was already running: a list that simply appended would now update B
    // first.
    a->SetEnabled(true);
    Frames(1);
    Take();
    Frames(1);
    auto j = Take();
    std::vector<std::string> updates;
    // The dot in the pattern keeps out "A.FixedUpdate" and "A.LateUpdate".
    for (auto& s : j)
        if (s.find(".Update") != std::string::npos) updates.push_back(s);
    EXPECT_EQ(updates, (std::vector<std::string>{"A.Update", "B.Update"}));
}

TEST_F(CoreTest, DestroyIsDeferredToFrameEndAndTakesChildren) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C", parent->transform());
    child->AddComponent<Recorder>();
    Ref<GameObject> p = parent, c = child;
    Frames(1);
    Take();
    Destroy(parent);
    EXPECT_TRUE(p);  // still alive until the end of the frame
    Frames(1);
    EXPECT_FALSE(p);
    EXPECT_FALSE(c);
    auto j = Take();
    // Guards the index below, which would wrap round on a shorter journal. Only the last two
    // entries are checked, since the doomed object may still get its updates in its final frame.
    ASSERT_GE(j.size(), 2u);
    EXPECT_EQ(j[j.size() - 2], "C.OnDisable");
    EXPECT_EQ(j.back(), "C.OnDestroy");
}

TEST_F(CoreTest, DelayedDestroyUsesGameTime) {
    GameObject* go = GameObject::Create("A");
    Ref<GameObject> ref = go;
    Destroy(go, 0.5f);
    // 0.5 s is 30 frames. Checking after 29 and after 31 leaves one frame of room on each side for
    // rounding in the summed time.
    Frames(29);
    EXPECT_TRUE(ref);
    Frames(2);
    EXPECT_FALSE(ref);
}

TEST_F(CoreTest, WeakReferencesReadAbsentAfterDestroy) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    Ref<Recorder> rc = r;
    Ref<GameObject> rg = go;
    // A reference to a base class made from one to the derived class must die along with it.
    Ref<Component> base = rc;
    EXPECT_EQ(rc.get(), r);
    engine().DestroyImmediate(go);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rg);
    EXPECT_FALSE(base);
    EXPECT_EQ(rc.get(), nullptr);
    // A new object reusing the freed slot is not mistaken for the old one.
    GameObject* other = GameObject::Create("B");
    EXPECT_FALSE(rg);
    EXPECT_NE(rg.get(), other);
}

// The frame end sweeps destroyed components out of the type registries only after a destruction; frames
// that merely disabled something (which also dirties the update lists) must not make it miss one.
TEST_F(CoreTest, DestroyedComponentsLeaveTheRegistriesAfterFramesThatOnlyDisabled) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    Recorder* ra = a->AddComponent<Recorder>();
    Recorder* rb = b->AddComponent<Recorder>();
    Frames(1);
    ra->SetEnabled(false);
    Frames(1);
    // The disabled component is still listed: the plural search skips inactive objects, not
    // disabled components.
    EXPECT_EQ(engine().FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{ra, rb}));

    // A disable and a destruction in one frame, then a destruction alone.
    ra->SetEnabled(true);
    ra->SetEnabled(false);
    Destroy(rb);
    Frames(1);
    EXPECT_EQ(engine().FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{ra}));
    EXPECT_EQ(b->GetComponent<Recorder>(), nullptr);
    // Only the component was destroyed; its object stays, now with an empty list.
    EXPECT_TRUE(b->components().empty());

    const size_t objects = engine().objectCount();
    Destroy(a);
    Frames(1);
    EXPECT_TRUE(engine().FindObjectsOfType<Recorder>().empty());
    EXPECT_EQ(engine().objectCount(), objects - 1);
}

// Refs read the liveness table directly; it moves in memory as it grows.
TEST_F(CoreTest, WeakReferencesStayRightWhileTheTableGrows) {
    GameObject* first = GameObject::Create("First");
    Ref<GameObject> ref = first;
    std::vector<Ref<GameObject>> more;
    // 5000 objects make the table grow while the first reference is held, so that reference must
    // not depend on where the table was when it was made.
    for (int i = 0; i < 5000; ++i) more.emplace_back(GameObject::Create("N"));
    EXPECT_EQ(ref.get(), first);
    EXPECT_TRUE(more.back());
    engine().DestroyImmediate(first);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(more.front());
}

class CountedManager : public Component {
public:
    // Nothing ever resets this; it relies on the weak reference reading as absent once the
    // component is gone.
    static inline Ref<CountedManager> instance;
    void Awake() override { instance = this; }
};
RL_COMPONENT(CountedManager, "TestCountedManager");

TEST_F(CoreTest, StaticInstanceClearsWhenItsObjectDies) {
    GameObject* go = GameObject::Create("M");
    go->AddComponent<CountedManager>();
    EXPECT_TRUE(CountedManager::instance);
    Destroy(go);
    Frames(1);
    EXPECT_FALSE(CountedManager::instance);
}

TEST_F(CoreTest, HierarchyQueries) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* b = GameObject::Create("B", root->transform());
    GameObject* a1 = GameObject::Create("A1", a->transform());
    EXPECT_EQ(root->transform()->GetChild(1), b->transform());
    // An index past the last child gives null.
    EXPECT_EQ(root->transform()->GetChild(2), nullptr);
    EXPECT_EQ(root->transform()->Find("A/A1"), a1->transform());
    EXPECT_EQ(a1->transform()->root(), root->transform());
    std::vector<Transform*> all;
    root->transform()->Descendants(all);
    std::vector<std::string> names;
    for (auto* t : all) names.push_back(t->gameObject()->name);
    // The list starts with the object itself and goes depth first, so A1 comes before its uncle B.
    EXPECT_EQ(names, (std::vector<std::string>{"Root", "A", "A1", "B"}));
    // Re-parenting under a descendant would make a cycle: refused.
    root->transform()->SetParent(a1->transform());
    EXPECT_EQ(root->transform()->parent(), nullptr);
}

TEST_F(CoreTest, WorldPoseFollowsParent) {
    GameObject* parent = GameObject::Create("P");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetRotation(Quat::Euler(0, 90, 0));
    GameObject* child = GameObject::Create("C", parent->transform());
    child->transform()->SetLocalPosition({0, 0, 2});  // 2 m ahead of the parent
    Vec3 p = child->transform()->position();
    EXPECT_NEAR(p.x, 12.0f, 1e-4f);  // a 90° yaw turns forward to +X
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    // With true the world position is kept and the local one is rewritten; if the local one
    // stayed, the child would land at (0, 0, 2).
    child->transform()->SetParent(nullptr, true);
    EXPECT_NEAR(child->transform()->position().x, 12.0f, 1e-4f);
}

TEST_F(CoreTest, GetComponentVariants) {
    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child", root->transform());
    auto* r = child->AddComponent<Recorder>();
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r);
    // The upward search starts at the object itself, which is where it finds r here.
    EXPECT_EQ(child->GetComponentInParent<Recorder>(), r);
    EXPECT_EQ(root->GetComponent<Recorder>(), nullptr);
    child->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    // Passing true includes inactive objects.
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), r);
}

TEST_F(CoreTest, FindSkipsInactiveAndKeepsCreationOrder) {
    GameObject* a = GameObject::Create("Same");
    a->tag = "Player";
    GameObject* b = GameObject::Create("Same");
    b->tag = "Player";
    a->AddComponent<Recorder>();
    b->AddComponent<Recorder>();
    EXPECT_EQ(GameObject::Find("Same"), a);
    a->SetActive(false);
    EXPECT_EQ(GameObject::Find("Same"), b);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Player"), std::vector<GameObject*>{b});
    a->SetActive(true);
    auto all = FindObjectsOfType<Recorder>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->gameObject(), a);
    // With both components disabled but their objects active, the search for a single one finds
    // nothing.
    b->GetComponent<Recorder>()->SetEnabled(false);
    a->GetComponent<Recorder>()->SetEnabled(false);
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
}

TEST_F(CoreTest, InstantiateCopiesStateAndRemapsInnerReferences) {
    GameObject* root = GameObject::Create("Car");
    GameObject* wheel = GameObject::Create("Wheel", root->transform());
    GameObject* outside = GameObject::Create("Track");
    auto* r = root->AddComponent<Recorder>();
    r->counter = 7;
    r->label = "fast";
    // One reference points into the hierarchy about to be copied, the other, on the wheel, points
    // out of it. The two must be treated differently.
    r->buddy = wheel;
    auto* rw = wheel->AddComponent<Recorder>();
    rw->buddy = outside;
    root->transform()->SetPosition({1, 2, 3});

    GameObject* copy = engine().Instantiate(root);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Car(Clone)");
    auto* cr = copy->GetComponent<Recorder>();
    EXPECT_EQ(cr->counter, 7);
    EXPECT_EQ(cr->label, "fast");
    // The reference into the copied hierarchy points at the copy's wheel; the outside one is kept.
    ASSERT_TRUE(cr->buddy);
    EXPECT_EQ(cr->buddy.get(), copy->transform()->GetChild(0)->gameObject());
    EXPECT_EQ(copy->transform()->GetChild(0)->gameObject()->GetComponent<Recorder>()->buddy.get(), outside);
    EXPECT_EQ(copy->transform()->position(), (Vec3{1, 2, 3}));
}

class Facade : public Singleton<Facade> {
public:
    int pauses = 0;
    void OnApplicationPause(bool paused) override { pauses += paused ? 1 : 0; }
};
// The scene files below refer to the component by this name, so the two must match.
RL_COMPONENT(Facade, "TestFacade");

TEST_F(CoreTest, SingletonKeepsTheFirstCopyAcrossScenesAndFindsItLazily) {
    Write("scenes/One.json", R"({"objects": [{"name": "Ads", "components": [{"type": "TestFacade"}]}]})");
    Write("scenes/Two.json", R"({"objects": [{"name": "Ads", "components": [{"type": "TestFacade"}]}]})");
    engine().SetBuildList({"One", "Two"});
    ASSERT_TRUE(engine().LoadSceneNow(0));
    Facade* first = Facade::Instance();
    ASSERT_NE(first, nullptr);
    // Unlike LoadSceneNow, this is followed by frames before the result is checked.
    engine().LoadScene(1);
    Frames(2);
    // The second scene's copy destroyed itself; the persistent first one is the instance.
    EXPECT_EQ(FindObjectsOfType<Facade>().size(), 1u);
    EXPECT_EQ(Facade::Instance(), first);
    engine().SendApplicationPause(true);
    // The pause reached the surviving copy exactly once.
    EXPECT_EQ(first->pauses, 1);
    engine().DestroyImmediate(first->gameObject());
    // After the instance dies, the lookup gives null and not the old pointer.
    EXPECT_EQ(Facade::Instance(), nullptr);
}
