#pragma once
// An engine on the shipped build list with a scratch preference store, the player's car driving itself as
// under --autoplay; a test loads the track it needs. The log is quiet while it runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/Prefs.h"

class ShippedRaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoot(RAMPLINE_ASSETS);
        std::string dir = (std::filesystem::temp_directory_path() / "rl-shipped-race-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        ASSERT_TRUE(Prefs::Open(dir_ + "/prefs.db"));
        Log::SetQuiet(true);
        App::MutableOptions().autoplay = true;
        engine_ = std::make_unique<Engine>();
        std::string error;
        engine_->SetBuildList(SceneLoader::ReadBuildList(error));
        ASSERT_TRUE(error.empty()) << error;
    }
    void TearDown() override {
        engine_.reset();
        App::MutableOptions().autoplay = false;
        Log::SetQuiet(false);
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
    std::unique_ptr<Engine> engine_;
};
