// The components that follow the player's racer take it from the race, not by its tag: a follower that
// starts before the spawn hears it, one made later takes it at once, and a target set in the scene stays.
// A decoy tagged "Player" (a ghost copy, a stray scene object) stands in the scene before the race spawns
// the real racer, so a search by tag would pick the wrong one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/ramp/FollowCamera.h"
#include "platform/render/Camera.h"
#include "platform/render/TextMesh.h"
#include "presentation/RaceUI.h"
#include "presentation/CameraManager.h"
#include "presentation/ChildCameraPosition.h"
#include "presentation/CinematicCamera.h"
#include "presentation/MinimapFollowTarget.h"
#include "presentation/OrbitAroundCamera.h"
#include "presentation/PlayerCamera.h"
#include "presentation/WaypointArrow.h"
#include "race/RaceEvents.h"
#include "tests/race/RaceFixture.h"

using nlohmann::json;
using namespace Brumo;

namespace {

class PlayerLookupTest : public racetest::RaceTest {
protected:
    // The player's template with the two view anchors the player camera cycles through.
    void WritePlayerWithAnchors() {
        json t = {{"name", "Player"},
                  {"components",
                   {{{"type", "Statistics"}, {"racerDetails", {{"racerName", "You"}, {"vehicleName", "Player"}}}},
                    {{"type", "ProgressTracker"}},
                    {{"type", "TestMover"}, {"speed", 20}}}},
                  {"children",
                   {{{"name", "WheelCamera"}, {"components", {{{"type", "ChildCameraPosition"}}}}},
                    {{"name", "HoodCamera"}, {"components", {{{"type", "ChildCameraPosition"}, {"mode", "FirstPerson"}}}}}}}};
        Write("templates/PlayerVehicles/Player.json", t.dump(1));
    }
    // Objects put before the race manager in the scene, so they start before the grid is spawned.
    void Prepend(const json& objects) {
        json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
        json all = objects;
        for (auto& o : scene["objects"]) all.push_back(o);
        scene["objects"] = all;
        Write("scenes/Track.json", scene.dump(1));
    }
    GameObject* player() { return rm().player(); }
};

json Obj(const std::string& name, const json& components) { return {{"name", name}, {"id", name}, {"components", components}}; }

TEST_F(PlayerLookupTest, FollowersTakeTheRacerTheRaceSpawnedWhenEverTheyStart) {
    WritePlayerWithAnchors();
    WriteRacer("Opp1", 20);
    // The opponent is spawned first: a follower must wait for the player's racer, not take the first one.
    WriteTrack(layout_, {{"totalRacers", 2}, {"opponentCars", {"PlayerVehicles/Opp1"}}, {"_aiSpawnType", "Order"},
                         {"playerStartRank", 2}});
    Prepend({Obj("Decoy", json::array()),
             Obj("Mark", json::array()),
             Obj("EarlyCinematic", {{{"type", "CinematicCamera"}}}),
             Obj("EarlyMinimap", {{{"type", "MinimapFollowTarget"}, {"followPosition", true}}}),
             Obj("EarlyOrbit", {{{"type", "OrbitAroundCamera"}}}),
             Obj("SetOrbit", {{{"type", "OrbitAroundCamera"}, {"target", "Mark"}}}),
             Obj("EarlyArrow", {{{"type", "WaypointArrow"}}}),
             Obj("EarlyPlayerCamera", {{{"type", "Camera"}}, {{"type", "PlayerCamera"}}}),
             Obj("ChaseRig", {{{"type", "FollowCamera"}}})});
    json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
    scene["objects"][0]["tag"] = "Player";
    Write("scenes/Track.json", scene.dump(1));
    LoadTrack();
    ASSERT_NE(player(), nullptr);
    ASSERT_NE(player()->name, "Decoy");

    // Made after the spawn: they take the racer at once.
    auto* lateMinimap = GameObject::Create("LateMinimap")->AddComponent<MinimapFollowTarget>();
    auto* lateArrow = GameObject::Create("LateArrow")->AddComponent<WaypointArrow>();
    Frames(2);

    auto find = [](const char* name) { return GameObject::Find(name); };
    EXPECT_EQ(find("EarlyCinematic")->GetComponent<CinematicCamera>()->target.get(), player());
    EXPECT_EQ(find("EarlyMinimap")->GetComponent<MinimapFollowTarget>()->target.get(), player());
    EXPECT_EQ(find("EarlyOrbit")->GetComponent<OrbitAroundCamera>()->target.get(), player());
    EXPECT_EQ(find("SetOrbit")->GetComponent<OrbitAroundCamera>()->target.get(), find("Mark"));  // the scene's choice
    EXPECT_EQ(lateMinimap->target.get(), player());
    const Statistics* mine = player()->GetComponent<Statistics>();
    EXPECT_EQ(find("EarlyArrow")->GetComponent<WaypointArrow>()->_stats.get(), mine);
    EXPECT_EQ(lateArrow->_stats.get(), mine);
    PlayerCamera* pc = find("EarlyPlayerCamera")->GetComponent<PlayerCamera>();
    EXPECT_EQ(pc->target.get(), player());
    EXPECT_EQ(pc->fixedCamPosition.size(), 2u);  // the racer's own anchors, found once

    // The followers follow: the orbit camera circles the racer, the minimap hovers over it.
    Frames(30);
    const Vec3 car = player()->transform()->position();
    const Vec3 map = find("EarlyMinimap")->transform()->position();
    EXPECT_NEAR(map.x, car.x, 1e-3f);
    EXPECT_NEAR(map.z, car.z, 1e-3f);
    const Vec3 orbit = find("EarlyOrbit")->transform()->position();
    EXPECT_NEAR((orbit - car).Magnitude(), std::sqrt(7.0f * 7.0f + 1.0f), 0.05f);
    // The ramp game's chase rig, used on a track, chases the race's racer.
    EXPECT_LT((find("ChaseRig")->transform()->position() - car).Magnitude(), 15.0f);
}

TEST_F(PlayerLookupTest, WithoutARaceNothingIsTakenAndNothingBreaks) {
    GameObject* decoy = GameObject::Create("Decoy");
    decoy->tag = "Player";
    auto* orbit = GameObject::Create("Orbit")->AddComponent<OrbitAroundCamera>();
    auto* arrow = GameObject::Create("Arrow")->AddComponent<WaypointArrow>();
    auto* pc = GameObject::Create("Cam")->AddComponent<PlayerCamera>();
    Frames(3);
    EXPECT_EQ(orbit->target.get(), nullptr);
    EXPECT_EQ(arrow->_stats.get(), nullptr);
    EXPECT_EQ(pc->target.get(), nullptr);
}

// The HUD reads the player's racer that the race spawned (a decoy tagged "Player" with statistics of its
// own stands first in the scene), and looks for its named 3D speed text once, when that racer is there:
// a text that appears later is not searched for every frame.
TEST_F(PlayerLookupTest, TheHudTakesThePlayersRacerAndItsNamedSpeedTextOnce) {
    json t = {{"name", "Player"},
              {"components",
               {{{"type", "Statistics"}, {"racerDetails", {{"racerName", "You"}, {"vehicleName", "Player"}}}},
                {{"type", "ProgressTracker"}},
                {{"type", "TestMover"}, {"speed", 20}}}},
              {"children", {{{"name", "3DSpeedText"}, {"components", {{{"type", "TextMesh"}}}}}}}};
    Write("templates/PlayerVehicles/Player.json", t.dump(1));
    WriteTrack(layout_, {{"totalRacers", 1}});
    Prepend({{{"name", "Decoy"}, {"tag", "Player"}, {"components", {{{"type", "Statistics"}}}}},
             Obj("HUD", {{{"type", "RaceUI"}, {"fadeOnStart", false}}})});
    LoadTrack();
    Frames(3);
    RaceUI* ui = RaceUI::instance.get();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(ui->player.get(), player()->GetComponent<Statistics>());
    Transform* text = player()->transform()->Find("3DSpeedText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ui->vehicleUI.speedText3D.get(), text->gameObject()->GetComponent<TextMesh>());
    EXPECT_NE(ui->vehicleUI.speedText3D->text.find("MPH"), std::string::npos);

    Engine::current()->Destroy(text->gameObject());
    Frames(1);
    GameObject* later = GameObject::Create("3DGearText");
    later->AddComponent<TextMesh>();
    Frames(5);
    EXPECT_EQ(ui->vehicleUI.gearText3D.get(), nullptr);
}

// The race's request for the next view, as the view key or the touch button raises it.
TEST_F(PlayerLookupTest, TheCameraManagerAnswersTheRequestForTheNextView) {
    WritePlayerWithAnchors();
    WriteTrack(layout_, {{"totalRacers", 1}});
    json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
    scene["objects"].push_back(Obj("PlayerCam", {{{"type", "Camera"}}, {{"type", "PlayerCamera"}}}));
    scene["objects"].push_back(Obj("Cinematic", {{{"type", "Camera"}}}));
    scene["objects"].push_back(Obj("Cameras", {{{"type", "CameraManager"}, {"playerCamera", "PlayerCam"}, {"cinematicCamera", "Cinematic"}}}));
    Write("scenes/Track.json", scene.dump(1));
    LoadTrack();
    Frames(2);
    CameraManager* cm = CameraManager::instance.get();
    ASSERT_NE(cm, nullptr);
    PlayerCamera* pc = GameObject::Find("PlayerCam")->GetComponent<PlayerCamera>();
    Camera* cinematic = GameObject::Find("Cinematic")->GetComponent<Camera>();
    Camera* playerCam = GameObject::Find("PlayerCam")->GetComponent<Camera>();
    ASSERT_EQ(pc->fixedCamPosition.size(), 2u);
    ASSERT_EQ(pc->index, -1);

    // chase -> wheel anchor (fixed) -> hood anchor (first person) -> chase
    struct Step {
        int index;
        PlayerCamera::CameraMode mode;
    };
    const Step steps[] = {{0, PlayerCamera::CameraMode::Fixed},
                          {1, PlayerCamera::CameraMode::FirstPerson},
                          {-1, PlayerCamera::CameraMode::Chase}};
    for (const Step& s : steps) {
        rm().events().switchCamera.Emit({});
        EXPECT_EQ(pc->index, s.index);
        EXPECT_EQ(pc->cameraMode, s.mode);
    }
    EXPECT_TRUE(playerCam->enabled());

    // From the cinematic view the request goes back to the player camera, without stepping its views.
    cm->ActivateCinematicCamera();
    ASSERT_TRUE(cinematic->enabled());
    rm().events().switchCamera.Emit({});
    EXPECT_TRUE(playerCam->enabled());
    EXPECT_FALSE(cinematic->enabled());
    EXPECT_EQ(pc->index, -1);

    // A destroyed manager no longer answers.
    Engine::current()->Destroy(cm->gameObject());
    Frames(1);
    rm().events().switchCamera.Emit({});
    EXPECT_EQ(pc->index, -1);
}

}  // namespace
