// Trigger and collision callbacks: who hears them, how often, and what they are told.
#include <algorithm>

#include "PhysicsFixture.h"

namespace {
// Counts log lines equal to the whole text, written as listener, event and other object, for
// example "Gate.TriggerEnter(Crate)". A result of 0 means the callback was not logged, so the
// tests can check for exactly one report as well as for none.
int Count(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}
}  // namespace

TEST_F(PhysicsTest, AStaticTriggerSeesABodyEnterAndLeaveOnce) {
    std::vector<std::string> log;
    Ground();
    // The gate fills y 2.5 to 3.5. The 1 m crate starts with its underside at 5.5 and comes to
    // rest with its top at 1.0, so it passes right through and is clear of the gate at the end.
    GameObject* gate = Trigger("Gate", {0, 3, 0}, {4, 1, 4});
    GameObject* crate = Box("Crate", {0, 6, 0}, {1, 1, 1}, 5);
    // Both listeners write to one log, which makes the order of lines from different objects
    // comparable.
    ContactLog* gateLog = Listen(gate, log);
    Listen(crate, log);
    Steps(150);  // falls through the gate and rests on the ground below it
    EXPECT_EQ(Count(log, "Gate.TriggerEnter(Crate)"), 1);
    EXPECT_EQ(Count(log, "Crate.TriggerEnter(Gate)"), 1);
    EXPECT_EQ(Count(log, "Gate.TriggerExit(Crate)"), 1);
    EXPECT_EQ(Count(log, "Crate.TriggerExit(Gate)"), 1);
    EXPECT_GT(gateLog->stays, 0);
    // Enter comes before exit, and the crate still landed (a trigger never pushes).
    auto enter = std::find(log.begin(), log.end(), "Gate.TriggerEnter(Crate)");
    // A missing line gives end(), so without an exit the order check below would still pass. The
    // counts above are what prove that both lines exist.
    auto exit = std::find(log.begin(), log.end(), "Gate.TriggerExit(Crate)");
    EXPECT_LT(enter, exit);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, EveryEntryIsReportedAgain) {
    std::vector<std::string> log;
    GameObject* gate = Trigger("Gate", {0, 0, 0}, {2, 2, 2});
    Listen(gate, log);
    GameObject* car = Box("Car", {0, 0, -5}, {1, 1, 1}, 1);
    car->GetComponent<Rigidbody>()->useGravity = false;
    for (int pass = 0; pass < 3; ++pass) {
        // The velocity flips on each pass: out at +10, back at -10, out again. The car overlaps
        // the gate while its centre is within 1.5 m of the origin (gate half 1 plus car half 0.5),
        // and every pass must carry it clear on the far side or the next entry would not be a new
        // one.
        car->GetComponent<Rigidbody>()->SetVelocity({0, 0, pass % 2 == 0 ? 10.0f : -10.0f});
        Steps(60);
    }
    EXPECT_EQ(Count(log, "Gate.TriggerEnter(Car)"), 3);
    EXPECT_EQ(Count(log, "Gate.TriggerExit(Car)"), 3);
}

TEST_F(PhysicsTest, TheChildColliderAndTheBodyRootBothHearTheTrigger) {
    std::vector<std::string> log;
    GameObject* gate = Trigger("Gate", {0, 0, 0}, {2, 2, 2});
    Listen(gate, log);
    GameObject* car = GameObject::Create("Car");
    car->transform()->SetPosition({0, 0, -5});
    auto* rb = car->AddComponent<Rigidbody>();
    rb->useGravity = false;
    // A mass of 0 under a parent gives a box without a Rigidbody of its own, so it belongs to the
    // car's body; the attachedRigidbody check at the end confirms it. The position is in world
    // space, the same point as the car's.
    GameObject* body = Box("Body", {0, 0, -5}, {1, 0.5f, 2}, 0, car->transform());
    Listen(car, log);
    Listen(body, log);
    rb->SetVelocity({0, 0, 10});
    Steps(30);
    EXPECT_EQ(Count(log, "Gate.TriggerEnter(Body)"), 1);
    EXPECT_EQ(Count(log, "Body.TriggerEnter(Gate)"), 1);
    // The car's root has no collider, so it hears of the gate only through its child's contact.
    EXPECT_EQ(Count(log, "Car.TriggerEnter(Gate)"), 1);
    EXPECT_EQ(body->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
}

TEST_F(PhysicsTest, AKinematicBodyMovedByCodeTripsAStaticTrigger) {
    std::vector<std::string> log;
    GameObject* gate = Trigger("Gate", {0, 0, 0}, {2, 2, 2});
    Listen(gate, log);
    GameObject* lift = Box("Lift", {0, 0, -6}, {1, 1, 1}, 1);
    lift->GetComponent<Rigidbody>()->isKinematic = true;
    for (int i = 0; i < 60; ++i) {
        // The targets run from z = -6 to 5.8 in steps of 0.2 m. Those from i = 23 (-1.4) to i = 37
        // (1.4) overlap the gate, so the lift stays inside for several steps and ends well clear,
        // giving one entry and one exit.
        lift->GetComponent<Rigidbody>()->MovePosition({0, 0, -6.0f + 0.2f * static_cast<float>(i)});
        Steps(1);
    }
    EXPECT_EQ(Count(log, "Gate.TriggerEnter(Lift)"), 1);
    EXPECT_EQ(Count(log, "Gate.TriggerExit(Lift)"), 1);
}

// Switches its own object off on the first entry, as a pick-up does.
class PickUp : public Component {
public:
    int entries = 0;
    void OnTriggerEnter(Collider*) override {
        ++entries;
        // The object goes inactive while the step's callbacks are still being delivered, so the
        // delivery must cope with a trigger that disappears under it.
        gameObject()->SetActive(false);
    }
};

TEST_F(PhysicsTest, ATriggerMaySwitchItselfOffInsideItsCallback) {
    Ground();
    GameObject* a = Trigger("PickA", {0, 2, 0}, {3, 1, 3});
    // The two triggers overlap, with tops at y 2.5 and 2.7, so the falling crate reaches them
    // almost together. Switching one off must not cost the other its entry or repeat its own.
    GameObject* b = Trigger("PickB", {0, 2.2f, 0}, {3, 1, 3});
    auto* pa = a->AddComponent<PickUp>();
    auto* pb = b->AddComponent<PickUp>();
    Box("Crate", {0, 5, 0}, {1, 1, 1}, 5);
    Steps(100);
    EXPECT_EQ(pa->entries, 1);
    EXPECT_EQ(pb->entries, 1);
    EXPECT_FALSE(a->activeSelf());
    // PickA's underside is at 1.5 and the resting crate's top at 1.0, which leaves half a metre
    // between them.
    a->SetActive(true);  // back in the world, away from the crate: no entry
    Steps(5);
    EXPECT_EQ(pa->entries, 1);
}

TEST_F(PhysicsTest, ACollisionReportsItsImpactSpeedAndContacts) {
    std::vector<std::string> log;
    GameObject* ground = Ground();
    GameObject* crate = Box("Crate", {0, 5, 0}, {1, 1, 1}, 5);
    ContactLog* crateLog = Listen(crate, log);
    ContactLog* groundLog = Listen(ground, log);
    Steps(100);
    EXPECT_EQ(Count(log, "Crate.CollisionEnter(Ground)"), 1);
    EXPECT_EQ(Count(log, "Ground.CollisionEnter(Crate)"), 1);
    // Dropped 4.5 m: about 9.4 m/s at impact, not the near-zero speed after the bounce.
    EXPECT_NEAR(crateLog->lastRelativeSpeed, 9.4f, 0.8f);
    // Both sides are told the same impact speed, whichever of the two is listening.
    EXPECT_NEAR(groundLog->lastRelativeSpeed, crateLog->lastRelativeSpeed, 1e-4f);
    EXPECT_GE(crateLog->lastContactCount, 1);
    crate->transform()->SetPosition({0, 10, 0});  // lifted off: the contact ends
    Steps(2);
    EXPECT_EQ(Count(log, "Crate.CollisionExit(Ground)"), 1);
}

// A trigger volume answers "inside or not" from the shapes themselves, not from their boxes: a 2 m cube
// gate at the origin (turned in one case) and one probe held still beside it for one step.
namespace {
enum class Probe { Box, Sphere, Capsule };
struct VolumeCase {
    const char* what;
    Probe probe;
    Vec3 position;
    Quat rotation;
    bool inside;
    // Last and defaulted, so that table rows with an unturned gate can leave it out.
    Quat gateRotation = Quat{};
};
}  // namespace

// Builds gate and probe afresh for every row, runs one step, and takes an entry in the gate's log
// as the answer "inside".
TEST_F(PhysicsTest, ATriggerVolumeTellsInsideFromOutsideByTheShapes) {
    // The tilt makes edges decide. With the centre at 2.1, 2.1 the cube overlaps the gate along
    // every face normal of both; only an axis square to one edge of each parts them, with centres
    // 2.93 m apart against a combined reach of 2.79. At 1.95 the centres are 2.72 apart and the
    // shapes meet. Testing face normals alone would call both inside.
    const Quat tilted = Quat::AngleAxis(45, {0, 1, 0}) * Quat::AngleAxis(45, {1, 0, 0});
    // Unturned cubes meet at a centre distance of 2.0. The rows near an edge separate shapes from
    // bounding boxes: a ball at 1.3, 1.3 is 0.42 m from the edge, inside its 0.5 radius, while at
    // 1.4, 1.4 it is 0.57 m away although its box still starts at 0.9, within the gate's.
    const VolumeCase cases[] = {
        {"cube overlapping a face by 5 cm", Probe::Box, {1.95f, 0, 0}, Quat{}, true},
        {"cube touching a face", Probe::Box, {2.0f, 0, 0}, Quat{}, true},
        {"cube 5 cm off a face", Probe::Box, {2.05f, 0, 0}, Quat{}, false},
        {"cube past the far face", Probe::Box, {0, 0, -2.05f}, Quat{}, false},
        {"turned cube, corner into the gate", Probe::Box, {2.3f, 0, 0}, Quat::AngleAxis(45, {0, 0, 1}), true},
        {"turned cube beside a corner, boxes overlapping", Probe::Box, {2.2f, 2.2f, 0}, Quat::AngleAxis(45, {0, 0, 1}),
         false},
        {"tilted cube whose edge crosses the gate's edge", Probe::Box, {1.95f, 1.95f, 0}, tilted, true},
        {"tilted cube held off only by an edge against an edge", Probe::Box, {2.1f, 2.1f, 0}, tilted, false},
        {"cube under the corner of a tilted gate", Probe::Box, {0.1f, 2.4f, 1.7f}, Quat{}, true, tilted},
        {"ball within its radius of a face", Probe::Sphere, {1.45f, 0, 0}, Quat{}, true},
        {"ball just beyond its radius of a face", Probe::Sphere, {1.55f, 0, 0}, Quat{}, false},
        {"ball near an edge, inside its radius", Probe::Sphere, {1.3f, 1.3f, 0}, Quat{}, true},
        {"ball beside an edge, boxes overlapping", Probe::Sphere, {1.4f, 1.4f, 0}, Quat{}, false},
        {"upright capsule above the roof, cap inside", Probe::Capsule, {0, 1.95f, 0}, Quat{}, true},
        {"lying capsule near an edge, inside its radius", Probe::Capsule, {1.3f, 1.3f, 0}, Quat::AngleAxis(90, {1, 0, 0}),
         true},
        {"lying capsule beside an edge, boxes overlapping", Probe::Capsule, {1.4f, 1.4f, 0},
         Quat::AngleAxis(90, {1, 0, 0}), false},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine per row gives an empty world, so a gate or probe of an earlier row cannot
        // take part.
        engine_ = std::make_unique<Engine>();
        std::vector<std::string> log;
        GameObject* gate = Trigger("Gate", {0, 0, 0}, {2, 2, 2});
        gate->transform()->SetRotation(c.gateRotation);
        Listen(gate, log);
        GameObject* probe = GameObject::Create("Probe");
        probe->transform()->SetPosition(c.position);
        probe->transform()->SetRotation(c.rotation);
        if (c.probe == Probe::Box) {
            probe->AddComponent<BoxCollider>()->size = {2, 2, 2};
        } else if (c.probe == Probe::Sphere) {
            probe->AddComponent<SphereCollider>()->radius = 0.5f;
        } else {
            auto* capsule = probe->AddComponent<CapsuleCollider>();
            capsule->radius = 0.5f;
            // The height includes the round caps: the upright capsule at y 1.95 ends at 0.95, just
            // under the gate's top at 1.
            capsule->height = 2.0f;
        }
        auto* rb = probe->AddComponent<Rigidbody>();
        // Without gravity the probe is tested in the pose the table gives, not one it has begun to
        // fall from.
        rb->useGravity = false;
        Steps(1);
        EXPECT_EQ(Count(log, "Gate.TriggerEnter(Probe)"), c.inside ? 1 : 0);
    }
}

TEST_F(PhysicsTest, EachColliderOfABodyEntersAVolumeOnItsOwn) {
    // A body of two boxes 3 m apart whose front box alone reaches into the gate, then is driven through.
    std::vector<std::string> log;
    Listen(Trigger("Gate", {0, 0, 0}, {2, 2, 2}), log);
    GameObject* body = GameObject::Create("Body");
    body->transform()->SetPosition({0, 0, -2.5f});
    auto* rb = body->AddComponent<Rigidbody>();
    rb->useGravity = false;
    // Positions are in world space. Front spans z -1.5 to -0.5 and crosses the gate's face at -1,
    // while Back ends at -3.5, well short of it.
    Box("Front", {0, 0, -1.0f}, {1, 1, 1}, 0, body->transform());
    Box("Back", {0, 0, -4.0f}, {1, 1, 1}, 0, body->transform());
    Steps(1);
    EXPECT_EQ(Count(log, "Gate.TriggerEnter(Front)"), 1);
    EXPECT_EQ(Count(log, "Gate.TriggerEnter(Back)"), 0);
    rb->SetVelocity({0, 0, 10});
    // Front leaves after 2.5 m of travel, just where Back arrives. Entries tracked per body could
    // merge the two into one long stay, hence the separate counts for each box.
    Steps(100);
    for (const char* line : {"Gate.TriggerEnter(Front)", "Gate.TriggerExit(Front)", "Gate.TriggerEnter(Back)",
                             "Gate.TriggerExit(Back)"})
        EXPECT_EQ(Count(log, line), 1) << line;
}

TEST_F(PhysicsTest, ATriggerRidingOnABodySeesAStaticMesh) {
    // A mesh is not convex: the pair goes through the full contact test and is still reported.
    std::vector<std::string> log;
    GameObject* ground = GameObject::Create("Mesh");
    auto* mesh = ground->AddComponent<MeshCollider>();
    mesh->vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    // Both triangles are wound so that their normals, by the right-hand rule, point up towards the
    // falling car.
    mesh->triangles = {0, 2, 1, 0, 3, 2};
    mesh->Refresh();
    GameObject* car = Box("Car", {0, 3, 0}, {1, 1, 1}, 1);
    GameObject* skirt = GameObject::Create("Skirt", car->transform());
    skirt->transform()->SetLocalPosition({0, -0.5f, 0});
    auto* c = skirt->AddComponent<BoxCollider>();
    // The skirt hangs from 0.8 to 0.2 m below the car's centre, 0.3 m lower than the car's own
    // underside. It therefore reaches the mesh before the car lands and still crosses it when the
    // car is at rest, which must count as a single entry.
    c->size = {2, 0.6f, 2};
    c->isTrigger = true;
    c->Refresh();
    Listen(skirt, log);
    Steps(100);
    EXPECT_EQ(Count(log, "Skirt.TriggerEnter(Mesh)"), 1);
}
