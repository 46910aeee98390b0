/*
 * Gives the ramp tests a private world and the few verbs they drive it with. SetUp expands the
 * scene text into JSON, writes it with a one-object menu scene to a scratch folder, and points the
 * resource root and the preference store there before it builds the engine. No scene is loaded
 * until StartRun, so a test can first store the mode and level the run should pick up. From then
 * on a test touches triggers, advances frames and looks objects up afresh, because a scene load
 * replaces them.
 */
#pragma once
// A fresh engine, a preference store in a scratch folder, and a small ramp scene built for the test: two
// mega-ramp levels, a stunt list whose entry 0 repeats its first level, two cars, the gameplay camera rig
// and the panels. Contacts are delivered by calling the trigger components directly, so these tests need
// no physics; the drives of the real levels are in LevelDriveTest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/ramp/Checkpoint_MegaRamp.h"
#include "game/ramp/FinishPoint.h"
#include "game/ramp/Gameover.h"
#include "game/ramp/MegaRampHandler.h"
#include "game/ramp/UI_Manager.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Prefs.h"

// The LEVEL entries are placeholders, not JSON; SetUp swaps them for the text of RampTestLevel
// before the file is written. Cars, panels and levels start inactive, so a test that finds one
// active knows the run switched it on.
inline const char* kRampTestScene = R"({"objects": [
  {"name": "Handler", "id": "handler", "components": [{"type": "MegaRampHandler",
     "playerCars": ["carA", "carB"],
     "megaLvlsArr": [{"startPoint": "m0/Start", "levelObjs": "m0"}, {"startPoint": "m1/Start", "levelObjs": "m1"}],
     "stuntLvlsArr": [{"startPoint": "s1/Start", "levelObjs": "s1"}, {"startPoint": "s1/Start", "levelObjs": "s1"},
                      {"startPoint": "s2/Start", "levelObjs": "s2"}]}]},
  {"name": "UIManager", "id": "ui", "components": [{"type": "UI_Manager", "completePanel": "complete",
     "pausePanel": "pause", "failedPanel": "failed", "LoadingPanel": "loading", "rewardAmount": "reward"}]},
  {"name": "Complete", "id": "complete", "active": false,
   "children": [{"name": "Reward", "id": "reward", "components": [{"type": "Text", "text": "0"}]}]},
  {"name": "Pause", "id": "pause", "active": false},
  {"name": "Failed", "id": "failed", "active": false},
  {"name": "Loading", "id": "loading", "active": false},
  {"name": "CameraRig", "id": "rig", "children": [{"name": "Pivot", "children": [
     {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]}]}]},
  {"name": "Alpha", "id": "carA", "tag": "Player", "active": false, "components": [
     {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "BoxCollider"},
     {"type": "PlayerCar"}, {"type": "PlayerCarUtil", "finishCamara": "carA/FinishCam"}],
   "children": [{"name": "FinishCam", "active": false}]},
  {"name": "Beta", "id": "carB", "tag": "Player", "active": false, "position": [50, 0, 0], "components": [
     {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "BoxCollider"},
     {"type": "PlayerCar"}, {"type": "PlayerCarUtil", "finishCamara": "carB/FinishCam"}],
   "children": [{"name": "FinishCam", "active": false}]},
  {"name": "Bystander", "id": "bystander", "position": [0, -50, 0], "components": [{"type": "BoxCollider"}]},
  LEVEL("m0", 0), LEVEL("m1", 100), LEVEL("s1", 200), LEVEL("s2", 300)
]})";

// A level at x = `x`: a start point, two checkpoints with their markers, a finish and a game-over zone.
inline std::string RampTestLevel(const std::string& id, int x) {
    auto checkpoint = [&](int n) {
        return R"({"name": "Checkpoint)" + std::to_string(n) + R"(", "position": [0, 0, )" + std::to_string(n * 20) +
               R"(], "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "Checkpoint_MegaRamp"}],
                 "children": [{"name": "NotPassed"}, {"name": "Passed", "active": false}]})";
    };
    // The id is both the root's id and the tail of its name: m1 with 100 gives Level_m1 at x =
    // 100. Checkpoints stand at z 20 and 40, before the finish at z 60.
    return R"({"name": "Level_)" + id + R"(", "id": ")" + id + R"(", "active": false, "position": [)" +
           std::to_string(x) + R"(, 0, 0], "children": [
        {"name": "Start", "position": [1, 2, 3], "rotation": [0, 30, 0]},)" +
           checkpoint(1) + "," + checkpoint(2) + R"(,
        {"name": "Finish", "position": [0, 0, 60], "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "FinishPoint"}]},
        {"name": "Void", "position": [0, -20, 0], "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "Gameover"}]}]})";
}

class RampTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keeps test processes that run side by side out of one
        // another's folders.
        const std::string tag = std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = std::filesystem::temp_directory_path() / ("rl-ramp-" + tag);
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "scenes");
        std::string scene = kRampTestScene;
        for (auto [id, x] : {std::pair{"m0", 0}, {"m1", 100}, {"s1", 200}, {"s2", 300}}) {
            // Must spell the placeholder exactly as the scene text does, down to the space after
            // the comma. On a mismatch find returns npos and replace throws std::out_of_range, so
            // the test fails here rather than on broken JSON.
            std::string macro = std::string("LEVEL(\"") + id + "\", " + std::to_string(x) + ")";
            scene.replace(scene.find(macro), macro.size(), RampTestLevel(id, x));
        }
        Write("scenes/Ramp.json", scene);
        Write("scenes/Menu.json", R"({"objects": [{"name": "MenuRoot"}]})");
        // The cars read the game's input axes.
        std::filesystem::copy(std::filesystem::path(RAMPLINE_ASSETS) / "input", root_ / "input",
                              std::filesystem::copy_options::recursive);
        Resources::SetRoot(root_.string());
        ASSERT_TRUE(Prefs::Open((root_ / "prefs.db").string()));
        engine_ = std::make_unique<Engine>();
        // The position in this list is the build index: StartRun loads 0, the ramp, and 1 is the
        // menu.
        engine_->SetBuildList({"Ramp", "Menu"});
        AudioListener::SetPause(false);
        AudioListener::SetVolume(1.0f);
    }
    void TearDown() override {
        // The engine goes first, so its objects are gone before the store closes and the folder is
        // deleted.
        engine_.reset();
        Prefs::Close();
        // Audio pause and volume are static, not part of engine_, and a result panel leaves audio
        // paused; without this the next test in the process would inherit it.
        AudioListener::SetPause(false);
        AudioListener::SetVolume(1.0f);
        Resources::SetRoot(RAMPLINE_ASSETS);
        std::filesystem::remove_all(root_);
    }
    void Write(const std::string& rel, const std::string& text) {
        auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Loads the ramp scene and runs its first frame (the level set-up happens before it).
    void StartRun() {
        ASSERT_TRUE(engine_->LoadSceneNow(0));
        Frames(1);
    }
    void Frames(int n) { engine_->RunFrames(n, 1.0 / 60.0); }
    // Adding 0.5 before the cast rounds to the nearest frame: 1.0 s is 60 frames, even if the
    // product lands just under 60.
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }

    MegaRampHandler* handler() const { return MegaRampHandler::instance.get(); }
    UI_Manager* ui() const { return UI_Manager::instance.get(); }
    GameObject* Obj(const std::string& name) const { return GameObject::Find(name); }
    // The car's own collider, as a trigger would see it.
    Collider* CarCollider() const { return handler()->currentCar->GetComponent<Collider>(); }
    // Finds any root object by id, not just levels, so tests also use it for the rig and for
    // panels that are still inactive. Children such as the reward text are not searched and give
    // null.
    GameObject* Level(const std::string& id) const {
        for (GameObject* r : engine_->RootObjects())
            if (r->id == id) return r;
        return nullptr;
    }
    // The level id must exist, since its root is used unchecked; a child path that is not found
    // gives null.
    template <class T> T* In(const std::string& levelId, const std::string& child) const {
        Transform* t = Level(levelId)->transform()->Find(child);
        return t ? t->gameObject()->GetComponent<T>() : nullptr;
    }
    void Touch(Component* trigger, Collider* other) { trigger->OnTriggerEnter(other); }

    std::filesystem::path root_;
    std::unique_ptr<Engine> engine_;
};
