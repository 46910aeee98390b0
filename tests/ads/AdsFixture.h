#pragma once
// The ad layer's test bench: a store of its own, the simulated SDKs forgotten before and after, the
// game running as Android, and the AdsDemo scene (the facade with both networks, the privacy panel,
// the native views and the script player) driven by a script set in the test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "ads/AdManager.h"
#include "ads/AdmobHandler.h"
#include "ads/VidnetAdsHandler.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/Prefs.h"
#include "platform/sdk/SdkRuntime.h"

class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string dir = (std::filesystem::temp_directory_path() / "rl-ads-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        ASSERT_TRUE(Prefs::Open(dir_ + "/prefs.db"));
        App::MutableOptions().platform = "android";
        Sdk::Reset();
        Orvel::AdManager::OnRewardedAdNotAvailable.clear();
        NewEngine();
    }
    void TearDown() override {
        engine_.reset();
        Sdk::Reset();
        Orvel::AdManager::OnRewardedAdNotAvailable.clear();
        App::MutableOptions().platform = "desktop";
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }
    // A new run on the same store (what persists between runs of the game).
    void NewEngine() {
        engine_.reset();
        engine_ = std::make_unique<Engine>();
        std::string error;
        engine_->SetBuildList(SceneLoader::ReadBuildList(error));
        ASSERT_TRUE(error.empty()) << error;
    }
    void Script(const nlohmann::json& script) {
        std::string error;
        ASSERT_TRUE(Sdk::SetScript(script, error)) << error;
    }
    void Load(const std::string& scene = "AdsDemo") { ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf(scene))); }
    void Run(double seconds) {
        const int frames = static_cast<int>(std::lround(seconds * 60.0));
        for (int i = 0; i < frames; ++i) engine_->Frame(1.0 / 60.0);
    }
    Orvel::AdManager* ads() const { return Orvel::AdManager::Instance(); }
    Orvel::AdmobHandler* admob() const { return ads() ? ads()->admobHandler.get() : nullptr; }

    // Lines of the SDK log that match.
    static int Count(const std::string& sdk, const std::string& what, const std::string& name) {
        int n = 0;
        for (const auto& l : Sdk::LogLines())
            if (l.value("sdk", "") == sdk && l.value(what, "") == name) ++n;
        return n;
    }
    static int Calls(const std::string& sdk, const std::string& call) { return Count(sdk, "call", call); }
    // A request to an ad network: anything that initialises it or asks it for an ad.
    static bool IsRequest(const nlohmann::json& l) {
        const std::string sdk = l.value("sdk", ""), call = l.value("call", "");
        if (sdk == "admob") return call == "Initialize" || call == "Load" || call == "LoadBanner" || call == "LoadNative" || call == "Show";
        if (sdk == "vidnet") return call == "Initialize" || call == "Load" || call == "Show" || call == "BannerLoad";
        return false;
    }
    static int Requests() {
        int n = 0;
        for (const auto& l : Sdk::LogLines()) n += IsRequest(l) ? 1 : 0;
        return n;
    }

    std::string dir_;
    std::unique_ptr<Engine> engine_;
};

inline nlohmann::json Accept(double at = 1.0) { return {{"at", at}, {"do", "privacy"}, {"arg", "accept"}}; }
inline nlohmann::json Act(double at, const std::string& what) { return {{"at", at}, {"do", what}}; }
inline nlohmann::json Act(double at, const std::string& what, const nlohmann::json& arg) { return {{"at", at}, {"do", what}, {"arg", arg}}; }
