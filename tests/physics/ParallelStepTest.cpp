// The physics step with its per-body work on the worker threads: the same poses, bit for bit, for every
// thread count, and a world that stays as it is while the workers read it.
#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "PhysicsFixture.h"
#include "platform/core/Workers.h"

namespace {

// Every body's pose and velocity, as bits.
std::vector<uint32_t> Snapshot() {
    std::vector<uint32_t> out;
    for (Rigidbody* rb : FindObjectsOfType<Rigidbody>()) {
        const Vec3 p = rb->position(), v = rb->velocity(), w = rb->angularVelocity();
        const Quat r = rb->rotation();
        for (float f : {p.x, p.y, p.z, r.x, r.y, r.z, r.w, v.x, v.y, v.z, w.x, w.y, w.z})
            out.push_back(std::bit_cast<uint32_t>(f));
    }
    return out;
}

// The two ways a ray is answered: from the grids (a short ray that ignores triggers, as vehicles cast)
// and by Bullet's tree walk (one that may hit triggers).
bool Ray(const Vec3& from, RaycastHit& hit, QueryTriggerInteraction q = QueryTriggerInteraction::Ignore) {
    return Physics::Raycast(from, {0, 0, 1}, hit, 20, Physics::DefaultRaycastLayers, q);
}

struct ThreadsGuard {
    ~ThreadsGuard() { Workers::SetCount(1); }
};

}  // namespace

TEST_F(PhysicsTest, WheeledBodiesEndTheSameForEveryThreadCount) {
    // Each scene runs at one thread and at several; the wheels' forces go on the workers only while no
    // wheel stands on another dynamic body, which the plank and the stacked cars exercise.
    struct Case {
        const char* name;
        std::function<void()> build;
    } cases[] = {
        {"cars driving and steering on the ground",
         [this] {
             Ground();
             for (int i = 0; i < 9; ++i) {
                 TestCar c = TestCar::Build({i * 4.0f - 16, 0.6f, 0}, Quat::Euler(0, i * 20.0f, 0));
                 c.Drive(300 + 40 * i);
                 c.wheels[0]->steerAngle = c.wheels[1]->steerAngle = i * 3.0f - 12;
             }
         }},
        {"cars driving onto one loose plank",
         [this] {
             Ground();
             Box("Plank", {0, 0.1f, 0}, {30, 0.2f, 30}, 800);
             for (int i = 0; i < 6; ++i) TestCar::Build({i * 4.0f - 10, 0.75f, 0}).Drive(400);
         }},
        {"a car dropped onto another and cars beside them",
         [this] {
             Ground();
             TestCar::Build({0, 0.6f, 0});
             TestCar::Build({0.3f, 2.2f, 0.5f}).Drive(200);
             for (int i = 0; i < 4; ++i) TestCar::Build({6.0f + i * 4, 0.6f, 0}).Drive(300);
         }},
    };
    ThreadsGuard restore;
    for (const Case& c : cases) {
        std::vector<uint32_t> first;
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            Workers::SetCount(threads);
            engine_ = std::make_unique<Engine>();
            c.build();
            Steps(150);
            std::vector<uint32_t> now = Snapshot();
            if (first.empty()) first = now;
            else EXPECT_EQ(now, first);
        }
    }
}

TEST_F(PhysicsTest, WhileWorkersQueryTheWorldItStaysAsTheLastStepLeftIt) {
    Ground();
    GameObject* crate = Box("Crate", {0, 0.5f, 5}, {1, 1, 1}, 5);
    Steps(5);
    RaycastHit before;
    ASSERT_TRUE(Ray({0, 0.5f, 0}, before));

    Steps(1);  // the bodies' grid of the last query is out of date now

    PhysicsWorld& world = PhysicsWorld::Get();
    LogCapture log;
    world.ParallelWorkBegins();
    // Rays answer as they did before, from grids made before the workers started and from the tree.
    RaycastHit during, walked;
    ASSERT_TRUE(Ray({0, 0.5f, 0}, during));
    ASSERT_TRUE(Ray({0, 0.5f, 0}, walked, QueryTriggerInteraction::Collide));
    EXPECT_EQ(during.collider, before.collider);
    EXPECT_EQ(walked.collider, before.collider);
    EXPECT_NEAR(during.distance, before.distance, 1e-4f);
    EXPECT_EQ(during.distance, walked.distance);
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "nothing needed building while the workers read";
    // A new collider waits, and so does a teleport: the world is not changed under the readers.
    GameObject* wall = Box("Wall", {0, 0.5f, 2}, {4, 1, 0.2f});
    crate->GetComponent<Rigidbody>()->SetPosition({0, 0.5f, 8});
    RaycastHit still;
    ASSERT_TRUE(Ray({0, 0.5f, 0}, still));
    EXPECT_EQ(still.collider, before.collider);
    world.ParallelWorkEnds();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "while vehicles' steps run on the worker threads was refused"));

    // Afterwards both take effect: the wall is hit first, and the crate stands where it was sent.
    RaycastHit after;
    ASSERT_TRUE(Ray({0, 0.5f, 0}, after));
    EXPECT_EQ(after.collider->gameObject(), wall);
    Steps(1);
    EXPECT_NEAR(crate->transform()->position().z, 8.0f, 1e-3f);
    RaycastHit past;
    ASSERT_TRUE(Ray({0, 0.5f, 2.5f}, past));
    EXPECT_EQ(past.collider->gameObject(), crate);
    EXPECT_NEAR(past.distance, 5.0f, 1e-3f);
}
