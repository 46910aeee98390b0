// Every shipped framework vehicle accelerates, reaches and holds its top speed, brakes, and laps every
// shipped track under the route autopilot without flipping; the wheels' ground effects on the surfaces.
#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "platform/app/App.h"
#include "platform/audio/AudioSource.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/ParticleSystem.h"
#include "race/RaceManager.h"
#include "race/OpponentControl.h"
#include "race/Statistics.h"
#include "tests/vehicles/VehicleFixture.h"
#include "vehicles/Skidmark.h"
#include "vehicles/SurfaceManager.h"
#include "vehicles/Wheels.h"

using namespace Brumo;

namespace {

float TopSpeedOf(GameObject* go) { return go->GetComponent<Vehicle>()->topSpeed; }

// VehicleTest is already a test fixture, so the vehicle name comes in through WithParamInterface
// instead of a second fixture base.
class Shipped : public VehicleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Shipped, AcceleratesHoldsItsTopSpeedAndBrakes) {
    Ground();
    // Starts far back along the direction of travel, as the run is long: 50 s at 200 km/h would
    // cover about 2.8 km.
    GameObject* go = Spawn(GetParam(), {0, 0.05f, -1800});
    Vehicle* v = go->GetComponent<Vehicle>();
    Pedals().throttle = 1;
    // A to100 of -1 means not reached yet; it is set once, at the first frame at or above 100
    // km/h.
    float t = 0, fastest = 0, to100 = -1;
    for (int f = 0; f < 60 * 50; ++f) {
        Frames(1);
        t += 1.0f / 60.0f;
        fastest = std::max(fastest, v->SpeedKmh());
        if (to100 < 0 && v->SpeedKmh() >= 100) to100 = t;
    }
    EXPECT_GT(to100, 0) << "never reached 100 km/h";
    EXPECT_LT(to100, 12.0f);
    // For a top speed of 200 this asks for a peak between 186 and 202 km/h.
    EXPECT_GT(fastest, 0.93f * TopSpeedOf(go));
    EXPECT_LT(fastest, TopSpeedOf(go) + 2.0f);  // the limiter holds it
    EXPECT_GT(Vec3::Dot(go->transform()->up(), Vec3::up()), 0.95f);
    // Straight on at full throttle, the limiter cutting in and out: no spin.
    EXPECT_GT(Vec3::Dot(go->transform()->forward(), Vec3::forward()), std::cos(5.0f * kDeg2Rad));

    // Releases throttle and steering, so that the stop is measured on the foot brake alone.
    Pedals() = {};
    Pedals().brake = 1;
    Vec3 from = go->transform()->position();
    int frames = 0;
    // Ends as soon as the car has all but stopped, because holding the brake longer would start it
    // reversing. The 20 s cap lies above the 12 s allowed below, so a vehicle that never stops
    // still ends the loop and fails the check.
    while (v->ForwardSpeedKmh() > 0.5f && frames < 60 * 20) {
        Frames(1);
        ++frames;
    }
    EXPECT_LT(frames, 60 * 12) << "still rolling";
    EXPECT_LT(Vec3::Distance(from, go->transform()->position()), 400.0f);
    EXPECT_GT(Vec3::Dot(go->transform()->up(), Vec3::up()), 0.95f);
}

INSTANTIATE_TEST_SUITE_P(Vehicles, Shipped, ::testing::Values("Apex", "Slider", "Comet", "Brute", "Viper", "Scrambler"));

// One lap of a shipped track as the race's player, under the route autopilot.
class Lap : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {
protected:
    void SetUp() override {
        Resources::SetRoot(RAMPLINE_ASSETS);
        // mkdtemp replaces the six X's in the string's own buffer, so dir holds the real folder
        // name only after the call.
        std::string dir = (std::filesystem::temp_directory_path() / "rl-lap-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        ASSERT_TRUE(Prefs::Open(dir_ + "/prefs.db"));
        // The options belong to the process, not to this engine, so TearDown has to switch
        // autoplay off again for later tests.
        App::MutableOptions().autoplay = true;
        engine_ = std::make_unique<Engine>();
        std::string error;
        // The build list is what lets a test turn a track's name into the index that loading
        // needs.
        engine_->SetBuildList(SceneLoader::ReadBuildList(error));
    }
    void TearDown() override {
        // The engine goes first, while the preferences are still open, and the folder last, once
        // the database in it is closed.
        engine_.reset();
        App::MutableOptions().autoplay = false;
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
    std::unique_ptr<Engine> engine_;
};

TEST_P(Lap, LapsTheTrackWithoutFlipping) {
    auto [vehicle, track] = GetParam();
    Prefs::SetString("RaceType", "Circuit");
    Prefs::SetInt("Opponents", 1);
    Prefs::SetInt("Laps", 1);
    ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf(track)));
    RaceManager::instance->playerCar.path = std::string("PlayerVehicles/") + vehicle;
    Statistics* player = nullptr;
    float lowestUp = 1, lowestUpUntouched = 1, worstRoll = 0, lastUp = 1;
    bool bike = false;
    for (int f = 0; f < 60 * 150 && !(player && player->finishedRace); ++f) {
        engine_->RunFrames(1, 1.0 / 60.0);
        if (!player)
            for (auto* s : FindObjectsOfType<Statistics>())
                if (s->IsPlayer()) player = s;
        if (!player) continue;
        Transform* t = player->transform();
        lastUp = Vec3::Dot(t->up(), Vec3::up());
        lowestUp = std::min(lowestUp, lastUp);
        bike = player->GetComponent<Vehicle>()->isMotorbike();
        float z = t->eulerAngles().z;
        // The body's roll and tilt are the vehicle's own doing only until another racer knocks into it: a
        // hit at speed can throw a bike over. Until then it must not tip; after one it must be back on its
        // wheels by the finish.
        const Brumo::OpponentControl* ai = player->GetComponent<Brumo::OpponentControl>();
        if (!ai || ai->racerContacts == 0) {
            worstRoll = std::max(worstRoll, std::fabs(z > 180 ? z - 360 : z));
            lowestUpUntouched = std::min(lowestUpUntouched, lastUp);
        }
    }
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->finishedRace);
    EXPECT_GT(player->bestLapCounter, 0);
    // On its own the vehicle stays within about 35 degrees of upright; knocked by another racer, a bike may
    // pitch further or go over, but it never flips onto its roof and is back on its wheels by the finish.
    EXPECT_GT(lowestUpUntouched, 0.8f) << "tipped over";
    EXPECT_GT(lowestUp, 0.0f) << "flipped onto its roof";
    EXPECT_GT(lastUp, 0.8f) << "not back on its wheels at the finish";
    if (bike) {
        EXPECT_LT(worstRoll, 3.0f) << "the bike's body rolled";
    }
}

// Six vehicles on three tracks make 18 laps.
INSTANTIATE_TEST_SUITE_P(Tracks, Lap,
                         ::testing::Combine(::testing::Values("Apex", "Slider", "Comet", "Brute", "Viper", "Scrambler"),
                                            ::testing::Values("SunsetOval", "CanyonLoop", "HarbourCircuit")));

// ---------------------------------------------------------------- ground effects

class GroundEffects : public VehicleTest {
protected:
    void Surfaces(bool particles = true) {
        auto* sm = GameObject::Create("Surfaces")->AddComponent<SurfaceManager>();
        SurfaceManager::PhysicMaterialSurface tarmac;
        tarmac.physicMaterial = "Tarmac";
        tarmac.allowSkidmark = true;
        tarmac.skidParticle = particles ? "Effects/TyreSmoke" : "";
        SurfaceManager::PhysicMaterialSurface grass;
        grass.physicMaterial = "Grass";
        grass.surfaceType = SurfaceManager::SurfaceType::OffRoad;
        grass.isPenaltySurface = true;
        grass.skidParticle = particles ? "Effects/GrassDust" : "";
        sm->physicMaterialSurface = {tarmac, grass};
        marks_ = GameObject::Create("Skidmarks")->AddComponent<Skidmark>();
    }
    int Particles(GameObject* go) {
        int n = 0;
        for (auto* p : go->GetComponentsInChildren<ParticleSystem>()) n += p->particleCount();
        return n;
    }
    // Quads of the skidmark mesh the renderer was given that a player would see: both triangles of some
    // size, lying on the ground near `near` (within 30 m), and not fully transparent.
    int VisibleQuads(const Vec3& near) {
        MeshFilter* filter = marks_->GetComponent<MeshFilter>();
        const Mesh* mesh = filter ? filter->sharedMesh().get() : nullptr;
        if (!mesh) return 0;
        int visible = 0;
        for (size_t t = 0; t + 5 < mesh->triangles.size(); t += 6) {
            bool drawn = true;
            for (size_t k = t; k < t + 6; k += 3) {
                const Vec3 a = mesh->vertices[mesh->triangles[k]], b = mesh->vertices[mesh->triangles[k + 1]],
                           c = mesh->vertices[mesh->triangles[k + 2]];
                const Vec3 n = Vec3::Cross(b - a, c - a);
                float alpha = 0;
                if (!mesh->colors.empty())
                    for (size_t i = k; i < k + 3; ++i) alpha += mesh->colors[mesh->triangles[i]].a;
                else alpha = 1;
                const bool flat = std::fabs(n.y) > 0.9f * n.Magnitude();
                drawn = drawn && n.Magnitude() > 0.02f && flat && alpha > 0 && Vec3::Distance(a, near) < 30.0f &&
                        std::fabs(a.y - near.y) < 1.5f;
            }
            if (drawn) ++visible;
        }
        return visible;
    }
    Skidmark* marks_ = nullptr;
};

TEST_F(GroundEffects, AHandbrakeTurnOnTarmacSmokesAndLaysSkidmarks) {
    Surfaces();
    Ground("Tarmac");
    GameObject* go = Spawn("Slider");
    auto* car = go->GetComponent<Car_Controller>();
    Pedals().throttle = 1;
    while (car->currentSpeed < 80) Frames(1);
    Pedals() = {};
    Pedals().handbrake = 1;
    Pedals().steering = 1;
    Frames(60);
    EXPECT_GT(marks_->markIndex(), 4);
    // Laid and drawn: the mesh handed to the renderer holds visible marks on the road around the car for
    // most sections (a trail's first section has no quad, and a wheel that skips starts a new trail).
    const int visible = VisibleQuads(go->transform()->position());
    EXPECT_GT(visible, 4);
    EXPECT_GT(visible, marks_->markIndex() / 2);
    EXPECT_GT(Particles(go), 0);
    EXPECT_FALSE(car->onPenaltySurface);
    // Each surface's effect is placed once on each wheel.
    auto* wheel = car->RL_WheelCollider->GetComponent<Wheels>();
    EXPECT_EQ(wheel->wheelParticleChildren.size(), 2u);
}

// The wheel takes its surface's effect and skid sound when what lies under it changes, and puts the sound
// back when something else changed the source's clip in between.
TEST_F(GroundEffects, EachSurfaceGivesTheWheelItsOwnEffectAndSkidSound) {
    Surfaces();
    // The sounds are filled in before the vehicle is spawned, so its wheels find them from the
    // start.
    SurfaceManager::instance->physicMaterialSurface[0].skidSound = "skid";
    SurfaceManager::instance->physicMaterialSurface[1].skidSound = "crash";
    GameObject* tarmac = Ground("Tarmac");
    GameObject* go = Spawn("Slider");
    auto* car = go->GetComponent<Car_Controller>();
    auto* wheel = car->RL_WheelCollider->GetComponent<Wheels>();
    AudioSource* skid = wheel->skidAudioSource.get();
    ASSERT_NE(skid, nullptr);
    ParticleSystem* smoke = wheel->particleToEmit();
    ASSERT_NE(smoke, nullptr);
    EXPECT_TRUE(smoke->transform()->IsChildOf(wheel->transform()));
    EXPECT_EQ(skid->clip(), "skid");

    // Stands in for other code changing the clip; one frame is enough for the wheel to put its own
    // back.
    skid->SetClip("engine");
    Frames(1);
    EXPECT_EQ(skid->clip(), "skid");

    // The grass is laid before the tarmac is removed, so there is always ground under the car, and
    // the immediate removal leaves only grass for the next frame.
    Ground("Grass");
    engine_->DestroyImmediate(tarmac);
    Frames(10);
    ParticleSystem* dust = wheel->particleToEmit();
    ASSERT_NE(dust, nullptr);
    EXPECT_NE(dust, smoke);
    EXPECT_TRUE(dust->transform()->IsChildOf(wheel->transform()));
    EXPECT_EQ(skid->clip(), "crash");
    EXPECT_TRUE(car->onPenaltySurface);
}

TEST_F(GroundEffects, FastOnGrassThrowsDirtWithoutSlippingAndIsAPenalty) {
    Surfaces();
    // The surface is registered as plain Grass, so this also checks that the suffix does not
    // prevent the match.
    Ground("Grass (Instance)");
    GameObject* go = Spawn("Apex");
    auto* car = go->GetComponent<Car_Controller>();
    Pedals().throttle = 0.5f;
    while (car->currentSpeed < 25) Frames(1);  // 25 km/h: over 5 m/s
    // Gentle throttle keeps the wheels from spinning, so the dirt has to come from speed: 25 km/h
    // is 6.9 m/s.
    Pedals().throttle = 0.2f;
    Frames(30);
    EXPECT_TRUE(car->onPenaltySurface);
    EXPECT_GT(Particles(go), 0);
    EXPECT_EQ(marks_->markIndex(), 0);  // grass takes no skidmarks
}

TEST_F(GroundEffects, NoContactOrNoParticleIsSkippedQuietly) {
    Surfaces(false);
    Ground("Tarmac");
    GameObject* go = Spawn("Slider");
    auto* car = go->GetComponent<Car_Controller>();
    Pedals().throttle = 1;
    while (car->currentSpeed < 60) Frames(1);
    Pedals().handbrake = 1;
    Pedals().steering = 1;
    Frames(30);  // slipping on a surface without particles: marks, no smoke
    EXPECT_GT(marks_->markIndex(), 0);
    EXPECT_EQ(Particles(go), 0);
    // Thrown into the air while slipping: every trail ends.
    go->GetComponent<Rigidbody>()->SetPosition(go->transform()->position() + Vec3{0, 30, 0});
    // A third of a second is too short to land again: from 30 up, a fall from rest covers only
    // about half a metre.
    Frames(20);
    for (const auto& ws : car->wheelsComponent) {
        EXPECT_FALSE(ws->grounded());
        // The value -1 means that the wheel has no trail to continue.
        EXPECT_EQ(ws->lastSkid, -1);
    }
}

}  // namespace
