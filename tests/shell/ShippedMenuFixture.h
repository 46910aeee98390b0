#pragma once
// The shipped menu scene ("CarMenu") in a new engine with a scratch store and a link opener that records
// instead of opening: the set-up the menu and showroom tests share. `Open()` starts (or restarts) the scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/shell/MenuLinks.h"
#include "game/shell/MenuManager.h"
#include "platform/core/Engine.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/RectTransform.h"

class ShippedMenuFixture : public ::testing::Test {
protected:
    // `prefix` names the scratch folder, one per test.
    void OpenStore(const std::string& prefix) {
        dir_ = std::filesystem::temp_directory_path() /
               (prefix + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        Resources::SetRoot(RAMPLINE_ASSETS);
        ASSERT_TRUE(Prefs::Open((dir_ / "prefs.db").string()));
        MenuLinks::SetOpenerForTests([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        MenuLinks::SetOpenerForTests(nullptr);
        engine_.reset();
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }
    // Starts (or restarts) the menu scene in a new engine.
    MenuManager* Open() {
        engine_.reset();
        engine_ = std::make_unique<Engine>();
        std::string error;
        engine_->SetBuildList(SceneLoader::ReadBuildList(error));
        EXPECT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("CarMenu")));
        Frames(2);
        return MenuManager::instance.get();
    }
    void Frames(int n) { engine_->RunFrames(n, 1.0 / 60.0); }
    // Clicks a UI element with the mouse through the event system, as a player does.
    void Click(const char* name) {
        Frames(1);  // what the last click opened is laid out in the next frame
        GameObject* go = GameObject::Find(name);
        ASSERT_NE(go, nullptr) << name << " is not on screen";
        Vec2 c[4];
        go->GetComponent<RectTransform>()->GetScreenCorners(c);
        Input::Script().SetMousePosition((c[0] + c[2]) * 0.5f);
        Input::Script().SetMouseButton(0, true);
        Frames(1);
        Input::Script().SetMouseButton(0, false);
        Frames(1);
    }

    std::filesystem::path dir_;
    std::unique_ptr<Engine> engine_;
    std::vector<std::string> opened_;
};
