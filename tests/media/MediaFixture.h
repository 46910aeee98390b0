#pragma once
// A fresh engine over the real assets folder, with helpers to build objects from inline scene JSON and to
// step frames of 1/60 s.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Screen.h"

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoot(RAMPLINE_ASSETS);
        Screen::SetSize(1280, 720);
        engine_ = std::make_unique<Engine>();
        InputSystem::Get();
        Input::Script().Reset();
    }
    void TearDown() override {
        Input::Script().Reset();
        engine_.reset();
    }
    // Builds and wakes the objects of {"objects": [...]} written inline; fails the test on a load error.
    std::vector<GameObject*> Build(const std::string& objectsJson) {
        std::vector<GameObject*> roots;
        std::string error;
        bool ok = SceneLoader::BuildObjects(nlohmann::json::parse(objectsJson)["objects"], "inline.json", roots, error);
        EXPECT_TRUE(ok) << error;
        engine_->ActivateStaged(roots, engine_->activeScene().handle);
        return roots;
    }
    // The load error of inline objects ("" when they load).
    std::string LoadError(const std::string& objectsJson) {
        std::vector<GameObject*> roots;
        std::string error;
        if (SceneLoader::BuildObjects(nlohmann::json::parse(objectsJson)["objects"], "inline.json", roots, error)) {
            engine_->DiscardStaged(roots);
            return "";
        }
        return error;
    }
    void Frames(int n) { engine_->RunFrames(n, 1.0 / 60.0); }
    Engine& engine() { return *engine_; }

    std::unique_ptr<Engine> engine_;
};
