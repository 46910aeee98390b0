// The ghost of the time trial's best lap, on a real racer template without a track: the lap hand-over
// from the racer's Statistics (first, slower, faster and equal laps), the copy that is a picture and not
// a racer (unranked, silent, without brake lights, touching nothing), and a motorbike's chassis playing
// in step with its body.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/prefs/Prefs.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "replay/GhostVehicle.h"
#include "vehicles/Vehicle.h"

namespace {

using Brumo::GhostVehicle;
using Brumo::MotorbikeChassisState;
using Brumo::RaceManager;
using Brumo::Statistics;
using Brumo::VehicleState;

// A step of lap `lap`, frame `i`: the lap is told by the x of the position, the frame by its z.
VehicleState Frame(int lap, int i) {
    return VehicleState({static_cast<float>(lap), 0.5f, static_cast<float>(i)}, Quat::identity(), {0, 0, 10}, {},
                        0.5f, 0, 0, 0.1f);
}

// Counts what enters a trigger.
class EnterCounter : public Component {
public:
    int entered = 0;
    template <class V> void Fields(V&) {}
    void OnTriggerEnter(Collider*) override { ++entered; }
};
RL_COMPONENT(EnterCounter, "GhostTestEnterCounter");

class GhostTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoot(RAMPLINE_ASSETS);
        std::string dir = (std::filesystem::temp_directory_path() / "rl-ghost-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        ASSERT_TRUE(Prefs::Open(dir_ + "/prefs.db"));
        engine_ = std::make_unique<Engine>();
        rm_ = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
    }
    void TearDown() override {
        engine_.reset();
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }
    // The player's racer from a shipped template, far from the origin, with a ghost recorder.
    GameObject* Racer(const char* tmpl) {
        const Template* t = Resources::LoadTemplate(tmpl);
        EXPECT_NE(t, nullptr) << tmpl;
        if (!t) return nullptr;
        GameObject* racer = engine_->Instantiate(*t, {500, 0, 500}, Quat::identity());
        racer->tag = "Player";
        racer->AddComponent<GhostVehicle>();
        return racer;
    }
    // Completes a lap of `frames` frames and `seconds`, as the finish line would.
    void Lap(GameObject* racer, int lap, int frames, float seconds) {
        auto* ghost = racer->GetComponent<GhostVehicle>();
        for (int i = 0; i < frames; ++i) ghost->RecordFrame(Frame(lap, i));
        Statistics* s = racer->GetComponent<Statistics>();
        s->prevLapCounter = seconds;
        s->CheckForBestTime();
    }
    GhostVehicle* Ghost() const {
        GameObject* g = rm_->activeGhostCar();
        return g ? g->GetComponent<GhostVehicle>() : nullptr;
    }
    std::string dir_;
    std::unique_ptr<Engine> engine_;
    RaceManager* rm_ = nullptr;
};

TEST_F(GhostTest, TheGhostReplaysTheBestLapAndEveryLapStartsAFreshRecording) {
    GameObject* racer = Racer("PlayerVehicles/RaceCar");
    ASSERT_NE(racer, nullptr);
    auto* recorder = racer->GetComponent<GhostVehicle>();
    struct Case {
        const char* what;
        int frames;
        float seconds;
        int ghostLap;     // the lap the ghost plays afterwards
        int ghostFrames;  // its length: the frames of that one lap only
        float best;       // the best the ghost holds
    } cases[] = {
        {"first lap: it becomes the ghost", 5, 40.0f, 1, 5, 40.0f},
        {"slower lap: the first lap again", 6, 42.0f, 1, 5, 40.0f},
        {"faster lap: it replaces the best", 7, 38.0f, 3, 7, 38.0f},
        {"a lap exactly as fast: the best again, and this lap's frames go", 8, 38.0f, 3, 7, 38.0f},
        // Had the tie kept its frames, this faster lap's ghost would hold 8 + 3 frames of two laps.
        {"faster after the tie: this lap alone", 3, 37.0f, 5, 3, 37.0f},
        {"slower again", 4, 50.0f, 5, 3, 37.0f},
    };
    GameObject* previous = nullptr;
    int lap = 0;
    for (const Case& c : cases) {
        Lap(racer, ++lap, c.frames, c.seconds);
        GhostVehicle* ghost = Ghost();
        ASSERT_NE(ghost, nullptr) << c.what;
        EXPECT_NE(ghost->gameObject(), previous) << c.what << ": every lap makes a new ghost";
        previous = ghost->gameObject();
        EXPECT_TRUE(ghost->play) << c.what;
        EXPECT_FALSE(ghost->record) << c.what;
        ASSERT_EQ(ghost->vehicleState.size(), c.ghostFrames) << c.what;
        for (int i = 0; i < c.ghostFrames; ++i) EXPECT_EQ(*ghost->vehicleState.State(i), Frame(c.ghostLap, i)) << c.what;
        EXPECT_EQ(recorder->vehicleState.size(), 0) << c.what << ": the recording restarts empty";
        EXPECT_EQ(recorder->BestLapTime(), c.best) << c.what;
        ASSERT_TRUE(recorder->LastShown()) << c.what;
        EXPECT_EQ(recorder->LastShown()->lapTime, c.best) << c.what;
        EXPECT_FALSE(recorder->LastShown()->personalBest) << c.what;
        engine_->RunFrames(1, 1.0 / 60.0);  // the replaced ghost goes at the end of the frame
        EXPECT_EQ(FindObjectsOfType<GhostVehicle>().size(), 2u) << c.what << ": the recorder and one ghost";
    }
}

TEST_F(GhostTest, WithoutTheGhostEnabledNothingIsHandedOver) {
    rm_->enableGhostVehicle = false;
    GameObject* racer = Racer("PlayerVehicles/RaceCar");
    Lap(racer, 1, 5, 40.0f);
    EXPECT_EQ(rm_->activeGhostCar(), nullptr);
    EXPECT_EQ(racer->GetComponent<GhostVehicle>()->vehicleState.size(), 5);
}

TEST_F(GhostTest, TheGhostIsAPictureUnrankedSilentWithoutBrakeLightsAndTouchingNothing) {
    GameObject* racer = Racer("PlayerVehicles/RaceCar");
    ASSERT_NE(racer, nullptr);
    Vehicle* car = racer->GetComponent<Vehicle>();
    ASSERT_NE(car->brakelightGroup.get(), nullptr) << "the template has brake lights to lose";
    // A lap standing still 1 m above the ground at the origin.
    auto* recorder = racer->GetComponent<GhostVehicle>();
    for (int i = 0; i < 400; ++i)
        recorder->RecordFrame(VehicleState({0, 1, 0}, Quat::identity(), {}, {}, 0, 1, 0, 0));
    Statistics* s = racer->GetComponent<Statistics>();
    s->prevLapCounter = 8;
    s->CheckForBestTime();
    GameObject* ghost = rm_->activeGhostCar();
    ASSERT_NE(ghost, nullptr);

    // Something to touch: a box falling onto the ghost and a trigger around it.
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    auto* floor = ground->AddComponent<BoxCollider>();
    floor->size = {200, 1, 200};
    floor->Refresh();
    GameObject* box = GameObject::Create("Box");
    box->transform()->SetPosition({0, 3, 0});
    box->AddComponent<BoxCollider>();
    box->AddComponent<Rigidbody>()->mass = 10;
    GameObject* zone = GameObject::Create("Zone");
    zone->transform()->SetPosition({0, 1, 0});
    auto* trigger = zone->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = {20, 6, 20};
    trigger->Refresh();
    auto* counter = zone->AddComponent<EnterCounter>();
    engine_->RunFrames(60, 1.0 / 60.0);

    EXPECT_EQ(ghost->name, "Ghost");
    EXPECT_EQ(ghost->tag, "Untagged");
    EXPECT_EQ(ghost->layer(), Layers::IgnoreCollision);
    // Not a racer: no record, no tracker; the only racer left is the player.
    EXPECT_TRUE(ghost->GetComponentsInChildren<Statistics>(true).empty());
    EXPECT_TRUE(ghost->GetComponentsInChildren<Brumo::ProgressTracker>(true).empty());
    EXPECT_EQ(FindObjectsOfType<Statistics>(), std::vector<Statistics*>{s});
    // Silent, and its brake lights are gone.
    std::vector<AudioSource*> sounds = ghost->GetComponentsInChildren<AudioSource>(true);
    EXPECT_FALSE(sounds.empty());
    for (AudioSource* a : sounds) EXPECT_TRUE(a->mute) << a->gameObject()->name;
    Vehicle* ghostCar = ghost->GetComponent<Vehicle>();
    ASSERT_NE(ghostCar, nullptr);
    EXPECT_EQ(ghostCar->brakelightGroup.get(), nullptr);
    for (Transform* t : ghost->transform()->children()) EXPECT_NE(t->gameObject()->name, car->brakelightGroup->name);
    // Nothing of it in the physics world.
    for (Rigidbody* c : ghost->GetComponentsInChildren<Rigidbody>(true)) EXPECT_FALSE(c->isActiveAndEnabled());
    for (Collider* c : ghost->GetComponentsInChildren<Collider>(true)) EXPECT_FALSE(c->isActiveAndEnabled());
    for (WheelCollider* c : ghost->GetComponentsInChildren<WheelCollider>(true)) EXPECT_FALSE(c->isActiveAndEnabled());
    // The box fell through the ghost onto the ground, and the trigger saw the box only.
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.05f);
    EXPECT_EQ(counter->entered, 1);
    // And the ghost stands where its lap says.
    EXPECT_NEAR(ghost->transform()->position().y, 1.0f, 1e-5f);
}

TEST_F(GhostTest, AMotorbikesChassisPlaysInStepWithItsBodyAndTheGhostEndsWithItsLap) {
    GameObject* racer = Racer("PlayerVehicles/Viper");
    ASSERT_NE(racer, nullptr);
    auto* recorder = racer->GetComponent<GhostVehicle>();
    ASSERT_NE(recorder->motorbikeChassis.get(), nullptr);
    // What a step records: the root's world pose, and the chassis' lean relative to the bike.
    racer->transform()->SetRotation(Quat::Euler(0, 90, 0));
    recorder->motorbikeChassis->transform()->SetLocalRotation(Quat::Euler(0, 0, 12));
    recorder->Record();
    ASSERT_EQ(recorder->vehicleState.size(), 1);
    EXPECT_EQ(recorder->vehicleState.State(0)->Position, racer->transform()->position());
    EXPECT_EQ(recorder->vehicleState.State(0)->Rotation, racer->transform()->rotation());
    const Quat recorded = recorder->vehicleState.Chassis(0)->chassisRot;
    EXPECT_NEAR(recorded.z, Quat::Euler(0, 0, 12).z, 1e-5f) << "the local lean, not the chassis' world rotation";
    EXPECT_NEAR(recorded.y, 0.0f, 1e-5f);
    recorder->ClearValues();

    const int kFrames = 30;
    auto lean = [](int i) { return Quat::Euler(0, 0, static_cast<float>(i)); };
    for (int i = 0; i < kFrames; ++i) recorder->RecordFrame(Frame(1, i), MotorbikeChassisState(lean(i)));
    Statistics* s = racer->GetComponent<Statistics>();
    s->prevLapCounter = 30;
    s->CheckForBestTime();
    // The cache holds the chassis with the body, and clearing the recording left both of them intact.
    ASSERT_EQ(recorder->vehicleStateCache.size(), kFrames);
    EXPECT_EQ(recorder->vehicleStateCache.Chassis(17)->chassisRot, lean(17));
    GameObject* ghost = rm_->activeGhostCar();
    ASSERT_NE(ghost, nullptr);
    GhostVehicle* player = ghost->GetComponent<GhostVehicle>();
    GameObject* chassis = player->motorbikeChassis.get();
    ASSERT_NE(chassis, nullptr);
    ASSERT_NE(chassis, recorder->motorbikeChassis.get()) << "the copy leans its own chassis";
    int played = 0;
    while (rm_->activeGhostCar() && played < 200) {
        engine_->RunFrames(1, 1.0 / 60.0);
        ++played;
        if (!rm_->activeGhostCar() || !player->play) break;
        const int f = player->CurrentFrame;  // 0 until the first step: the pose it was made at
        EXPECT_EQ(ghost->transform()->position(), Frame(1, f).Position) << f;
        const Quat q = chassis->transform()->localRotation(), want = lean(f);  // kept normalised: within a bit
        EXPECT_NEAR(std::fabs(q.x * want.x + q.y * want.y + q.z * want.z + q.w * want.w), 1.0f, 1e-6f) << f;
        EXPECT_NEAR(q.z, want.z, 1e-6f) << f;
    }
    EXPECT_EQ(rm_->activeGhostCar(), nullptr) << "the ghost goes with the end of its lap";
    // 28 steps of play (frames 1 to 28; it goes one frame before the end) at 50 a second, 60 frames a second.
    EXPECT_NEAR(played, 28 * 60 / 50, 2);
}

}  // namespace
