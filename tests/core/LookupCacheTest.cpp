// The engine's shortcuts must answer exactly what the slow ways answered: type lookups by class number
// (base classes and interfaces included), per-class lists for FindObjectsOfType, cached sibling lookups,
// system lookups, world poses kept between changes, and the report written once at the end of a run.
#include <nlohmann/json.hpp>

#include "tests/core/CoreFixture.h"

namespace {

// The tests never add a plain Shape. They ask for it and expect a Square or a Circle, so a lookup
// that compares exact types would find nothing.
class Shape : public Component {};
class Square : public Shape {};
class Circle : public Shape {};
// Not a Component itself, so a lookup for it has to cast sideways from the component that also
// implements it. That needs a polymorphic type, which the virtual functions make it.
class Tagged {
public:
    virtual ~Tagged() = default;
    virtual int Mark() const = 0;
};
// The interface second, so that a cross-cast moves the pointer.
class Marker : public Component, public Tagged {
public:
    int mark = 7;
    int Mark() const override { return mark; }
};

}  // namespace

TEST_F(CoreTest, TypeLookupsFindBaseClassesAndInterfacesInCreationOrder) {
    GameObject* a = GameObject::Create("A");
    auto* sq1 = a->AddComponent<Square>();
    auto* marker = a->AddComponent<Marker>();
    GameObject* b = GameObject::Create("B");
    auto* ci = b->AddComponent<Circle>();
    auto* sq2 = b->AddComponent<Square>();
    GameObject* off = GameObject::Create("Off");
    off->AddComponent<Circle>();
    off->SetActive(false);

    // The order of adding decides which sibling answers: a got its Square first, while b got its
    // Circle before its Square.
    EXPECT_EQ(a->GetComponent<Shape>(), sq1);
    EXPECT_EQ(b->GetComponent<Shape>(), ci);
    EXPECT_EQ(a->GetComponent<Circle>(), nullptr);
    Tagged* t = a->GetComponent<Tagged>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Mark(), 7);
    EXPECT_EQ(t, static_cast<Tagged*>(marker)) << "the cross-cast lands on the interface, not the component";
    EXPECT_EQ(b->GetComponent<Tagged>(), nullptr);

    // Several classes answer for Shape: the result is still one list in creation order, inactive skipped.
    EXPECT_EQ(engine().FindObjectsOfType<Shape>(), (std::vector<Shape*>{sq1, ci, sq2}));
    EXPECT_EQ(engine().FindObjectsOfType<Square>(), (std::vector<Square*>{sq1, sq2}));
    EXPECT_EQ(engine().FindObjectsOfType<Tagged>(), std::vector<Tagged*>{t});
    EXPECT_EQ(engine().FindObjectOfType<Shape>(), sq1);
    sq1->SetEnabled(false);
    EXPECT_EQ(engine().FindObjectOfType<Shape>(), ci) << "the first active and enabled one";

    // Destroyed components leave the lists at once for lookups, and for good at the end of the frame.
    Destroy(ci);
    Destroy(a);
    Frames(1);
    EXPECT_EQ(engine().FindObjectsOfType<Shape>(), std::vector<Shape*>{sq2});
    EXPECT_EQ(engine().FindObjectsOfType<Tagged>(), std::vector<Tagged*>{});
    // Three entries up front, so a call that merely appended would return four.
    std::vector<Shape*> reused{nullptr, nullptr, nullptr};
    engine().FindObjectsOfType(reused);
    EXPECT_EQ(reused, std::vector<Shape*>{sq2}) << "the caller's vector is cleared first";
}

TEST_F(CoreTest, CachedSiblingFollowsComponentsAddedAndDestroyed) {
    GameObject* go = GameObject::Create("Car");
    CachedSibling<Shape> cache;
    // Asked before anything is there, so that the cache holds a miss. The first Square must
    // replace that miss on the next call.
    EXPECT_EQ(cache.Get(go), nullptr);
    auto* first = go->AddComponent<Square>();
    EXPECT_EQ(cache.Get(go), first);
    Destroy(first);
    // Destroy waits for the end of the frame; only then must the cache give up its pointer.
    Frames(1);
    EXPECT_EQ(cache.Get(go), nullptr);
    auto* second = go->AddComponent<Circle>();
    EXPECT_EQ(cache.Get(go), second);
}

namespace {
class Ticker : public EngineSystem {};
class FastTicker : public Ticker {};
class Idle : public EngineSystem {};
}  // namespace

TEST_F(CoreTest, SystemLookupsFollowSystemsAddedLater) {
    Engine& e = engine();
    EXPECT_EQ(e.GetSystem<Ticker>(), nullptr);
    EXPECT_EQ(e.GetSystem<Ticker>(), nullptr) << "a remembered miss";
    auto* idle = e.AddSystem<Idle>();
    // Adding an unrelated system must not turn the miss into a hit.
    EXPECT_EQ(e.GetSystem<Ticker>(), nullptr);
    EXPECT_EQ(e.GetSystem<Idle>(), idle);
    auto* fast = e.AddSystem<FastTicker>();
    EXPECT_EQ(e.GetSystem<Ticker>(), fast) << "a miss is forgotten once a system is added";
    // An exact match added later does not displace the FastTicker: order of addition counts, not
    // closeness of type.
    e.AddSystem<Ticker>();
    EXPECT_EQ(e.GetSystem<Ticker>(), fast) << "the first one that is a Ticker";
    EXPECT_EQ(e.GetOrAddSystem<Idle>(), idle);
}

TEST_F(CoreTest, KeptWorldPosesFollowEveryChangeAboveThem) {
    GameObject* root = GameObject::Create("Root");
    GameObject* mid = GameObject::Create("Mid", root->transform());
    GameObject* leaf = GameObject::Create("Leaf", mid->transform());
    mid->transform()->SetLocalPosition({0, 0, 2});
    leaf->transform()->SetLocalPosition({1, 0, 0});
    // Each call checks the pose and also makes the leaf read it again, so a kept pose exists
    // before every change that follows. Without that read, a change that failed to reach the leaf
    // could go unnoticed.
    auto expectPose = [&](Vec3 p, const char* why) {
        Vec3 got = leaf->transform()->position();
        EXPECT_NEAR(got.x, p.x, 1e-5f) << why;
        EXPECT_NEAR(got.y, p.y, 1e-5f) << why;
        EXPECT_NEAR(got.z, p.z, 1e-5f) << why;
        // The kept matrix agrees with the kept position.
        Mat4 m = leaf->transform()->localToWorldMatrix();
        EXPECT_NEAR(m.at(0, 3), p.x, 1e-5f) << why;
        EXPECT_NEAR(m.at(2, 3), p.z, 1e-5f) << why;
    };
    expectPose({1, 0, 2}, "first read");
    root->transform()->SetPosition({10, 0, 0});
    expectPose({11, 0, 2}, "the root moved");
    root->transform()->SetRotation(Quat::Euler(0, 90, 0));
    // The leaf sits at (1, 0, 2) relative to the root. A yaw of 90 degrees turns +Z to +X and +X
    // to -Z, giving (2, 0, -1), and the root's 10 on X is added.
    expectPose({10 + 2, 0, -1}, "the root turned");
    mid->transform()->SetLocalScale({2, 2, 2});
    // The scale doubles the leaf's offset from the middle to (2, 0, 0) but not the middle's own
    // offset of 2 on Z. Relative to the root that is (2, 0, 2), turned to (2, 0, -2).
    expectPose({12, 0, -2}, "the middle grew");
    EXPECT_NEAR(leaf->transform()->lossyScale().x, 2.0f, 1e-6f);

    // The change count: unchanged while nothing above moves, grown after a move of any ancestor.
    uint32_t seen = leaf->transform()->changeCount();
    leaf->transform()->position();
    EXPECT_EQ(leaf->transform()->changeCount(), seen);
    // The root is already at this position. The count grows all the same, so a new count means
    // that the pose may have changed, not that it did.
    root->transform()->SetPosition({10, 0, 0});
    EXPECT_NE(leaf->transform()->changeCount(), seen) << "the root moved after the leaf was read";
    expectPose({12, 0, -2}, "back where it was");

    GameObject* other = GameObject::Create("Other");
    other->transform()->SetPosition({0, 5, 0});
    // With false the local position (1, 0, 0) stays and the world pose jumps: (0, 5, 0) plus (1,
    // 0, 0). The old middle's scale no longer applies.
    leaf->transform()->SetParent(other->transform(), false);
    expectPose({1, 5, 0}, "re-parented without keeping the world pose");
    other->transform()->SetPosition({0, 6, 0});
    expectPose({1, 6, 0}, "the new parent moved");
    root->transform()->SetPosition({-50, 0, 0});
    expectPose({1, 6, 0}, "the old parent no longer matters");
}

TEST_F(CoreTest, ReportWritersRunOnceAtTheEndOrWhenTheirOwnerDies) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    auto* ra = a->AddComponent<Recorder>();
    auto* rb = b->AddComponent<Recorder>();
    int writesA = 0;
    for (int frame = 0; frame < 3; ++frame) {
        ra->counter = frame;
        // Registered again in every frame under the same owner, yet writesA ends at 1: a later
        // registration must not add a second run.
        engine().WriteReportAtEnd(ra, [&, ra] {
            ++writesA;
            engine().report()["a"] = ra->counter;
        });
        engine().WriteReportAtEnd(rb, [&, rb] { engine().report()["b"] = rb->counter; });
        Frames(1);
    }
    // Set after the last registration. The writer reads the counter when it runs, so 41 is
    // reported and not 2, and the component must still be alive at that point.
    rb->counter = 41;
    Destroy(b);
    Frames(1);
    EXPECT_EQ(engine().report()["b"], 41) << "written as its owner went";
    EXPECT_FALSE(engine().report().contains("a")) << "nothing written before the end";
    engine().WriteReports();
    EXPECT_EQ(writesA, 1);
    EXPECT_EQ(engine().report()["a"], 2);
    // A second call finds nothing left to run for this owner.
    engine().WriteReports();
    EXPECT_EQ(writesA, 1) << "a writer runs once";
}
