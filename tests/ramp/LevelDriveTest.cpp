// Every level of the real ramp scene is beaten by the scripted driver, and a drive aimed off the course
// ends in a game-over zone. These run the real scene with physics, the real car and the real panels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "game/ramp/Checkpoint_MegaRamp.h"
#include "game/ramp/MegaRampHandler.h"
#include "game/ramp/RampAutopilot.h"
#include "game/ramp/UI_Manager.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/Prefs.h"

namespace {

// Plays the shipped ramp scene from loading to a result and compares the report, the handler's
// flags and the stored unlock value with the expected outcome. One Drive is one test: it gives the
// mode, level and car, which are written to a private preferences store before the scene loads,
// and whether the autopilot is told to miss the course. Frames are then stepped at 1/60 s until a
// result panel shows or the time limit is reached. The fixture also sets process-wide switches,
// which TearDown puts back.
struct Drive {
    const char* mode;
    int storedLevel;
    bool offCourse;
    const char* car = "Rampster";  // stored as the menu's vehicle name
};

// Serves as the test's name and as part of its scratch directory's, so it keeps to letters, digits
// and underscores, for example mode_2_level1_Rampster_offCourse.
std::string Name(const ::testing::TestParamInfo<Drive>& p) {
    return std::string(p.param.mode) + "_level" + std::to_string(p.param.storedLevel) + "_" + p.param.car +
           (p.param.offCourse ? "_offCourse" : "");
}
// GoogleTest finds this by argument lookup; without it a failure would print the struct's raw
// bytes. Name ignores the index, so 0 will do.
void PrintTo(const Drive& d, std::ostream* os) { *os << Name({d, 0}); }

// Every level with every car of the scene. Stunt buttons store their index + 1; entry 0 repeats the first
// stunt level.
std::vector<Drive> AllLevels() {
    std::vector<Drive> out;
    for (const char* car : {"Rampster", "RampsterSport", "RampsterHeavy"}) {
        for (int level = 0; level < 5; ++level) out.push_back({"mode_1", level, false, car});
        // Six entries for five levels, as 0 and 1 both play the first. With the five above that is
        // 11 drives per car, 33 in all.
        for (int level = 0; level < 6; ++level) out.push_back({"mode_2", level, false, car});
    }
    return out;
}

class LevelDrive : public ::testing::TestWithParam<Drive> {
protected:
    void SetUp() override {
        // The process id and test name keep drives running in parallel processes out of each
        // other's preferences.
        dir_ = std::filesystem::temp_directory_path() / ("rl-drive-" + std::to_string(::getpid()) + "-" + Name({GetParam(), 0}));
        std::filesystem::remove_all(dir_);
        Resources::SetRoot(RAMPLINE_ASSETS);
        ASSERT_TRUE(Prefs::Open((dir_ / "prefs.db").string()));
        Log::SetQuiet(true);
        engine_ = std::make_unique<Engine>();
        std::string error;
        engine_->SetBuildList(SceneLoader::ReadBuildList(error));
        ASSERT_EQ(error, "");
        App::MutableOptions().autoplay = true;
    }
    void TearDown() override {
        // The engine goes first, so the scene's objects are gone before the store is closed and
        // its directory deleted.
        engine_.reset();
        App::MutableOptions().autoplay = false;
        Log::SetQuiet(false);
        Prefs::Close();
        std::filesystem::remove_all(dir_);
    }

    // Drives until a result panel shows or `seconds` of game time pass.
    void Run(double seconds) {
        ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("MegaRamp")));
        // The panel manager may not exist yet, so it is tested before use. The limit counts
        // frames, not real time: 90 s is 5400 frames.
        for (int i = 0; i < static_cast<int>(seconds * 60) && !(UI_Manager::instance && UI_Manager::instance->resultShown()); ++i)
            engine_->Frame(1.0 / 60.0);
    }

    std::filesystem::path dir_;
    std::unique_ptr<Engine> engine_;
};

TEST_P(LevelDrive, ScriptedDriverReachesTheFinishOrFallsOff) {
    const Drive& d = GetParam();
    Prefs::SetString("_mode", d.mode);
    Prefs::SetString("PlayerVehicle", d.car);
    Prefs::SetInt(std::string(d.mode) + "_level", d.storedLevel);
    // Zero-based button of the level. Mode 1 stores it as it is; mode 2 stores one more, so 3
    // gives button 2, and both 1 and 0 give button 0.
    const int button = std::string(d.mode) == "mode_1" ? d.storedLevel : std::max(d.storedLevel - 1, 0);
    // The level played is the newest one unlocked, so a win has to raise this value and a loss
    // must leave it.
    Prefs::SetInt(std::string(d.mode) + "_level_unlock", button);
    if (d.offCourse) {
        ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("MegaRamp")));
        // The autopilot exists only once the scene is loaded, and has to be told before the first
        // frame; hence the load here instead of through Run.
        engine_->FindObjectOfType<RampAutopilot>()->aimOffCourse = true;
        for (int i = 0; i < 60 * 60 && !UI_Manager::instance->resultShown(); ++i) engine_->Frame(1.0 / 60.0);
    } else {
        Run(90.0);
    }
    MegaRampHandler* h = MegaRampHandler::instance.get();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->currentCar);
    EXPECT_EQ(h->currentCar->name, d.car);
    const nlohmann::json& r = engine_->report();
    Vec3 p = h->currentCar->transform()->position();
    // Attached to each failure below, so that a failed drive tells where the car ended up and
    // when.
    SCOPED_TRACE(r.dump() + " car at " + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
                 " after " + std::to_string(engine_->time()) + " s");
    if (d.offCourse) {
        EXPECT_EQ(r["result"], "failed");
        EXPECT_TRUE(h->missionFail);
        EXPECT_EQ(Prefs::GetInt(std::string(d.mode) + "_level_unlock"), button);
        return;
    }
    EXPECT_EQ(r["result"], "complete");
    EXPECT_TRUE(h->missionPass);
    EXPECT_FALSE(h->missionFail);
    // Counted from the level itself, so a course that gains a checkpoint needs no new number here;
    // the drive must have passed every one.
    int checkpoints = static_cast<int>(h->ActiveLevel()->levelObjs->GetComponentsInChildren<Checkpoint_MegaRamp>().size());
    EXPECT_GE(checkpoints, 2);
    EXPECT_EQ(r["checkpoints_passed"], checkpoints);
    // For example stunt level 3: button 2, unlock value 2 before the drive and 3 after it.
    EXPECT_EQ(Prefs::GetInt(std::string(d.mode) + "_level_unlock"), button + 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelDrive, ::testing::ValuesIn(AllLevels()), Name);
INSTANTIATE_TEST_SUITE_P(OffCourse, LevelDrive,
                         ::testing::Values(Drive{"mode_1", 0, true}, Drive{"mode_2", 1, true}), Name);

}  // namespace
