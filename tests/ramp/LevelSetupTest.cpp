// Level set-up from the stored mode, level and car.
#include <nlohmann/json.hpp>

#include "game/ramp/PlayerCarUtil.h"
#include "vehicles/Vehicle.h"
#include "tests/ramp/RampFixture.h"

namespace {

// Starts a small ramp scene with two mega-ramp levels (m0, m1), two stunt levels (s1, s2) and two
// cars, and checks how the handler sets up a run and reacts to triggers. What a run plays comes
// from the preferences, so each test writes them before StartRun. The trigger tests then hand a
// collider to a checkpoint, finish or game-over zone through Touch, without driving there, and
// read the outcome from the handler and the engine's report.
struct SetupCase {
    const char* what;
    std::function<void()> store;
    const char* level;  // id of the level root expected active
    const char* car;
    bool logsError;
};

TEST_F(RampTest, LevelAndCarComeFromTheStoredValues) {
    // Mega-ramp levels are stored from 0, so 2 is already past m1. Stunt levels are stored from 1:
    // 2 is s2 and 3 is past the end. Values out of range fall back to the mode's first level or
    // the first car and log an error. The car may be stored as a name or as an index, where 1 is
    // Beta and 2 is past the end.
    const SetupCase cases[] = {
        {"fresh install", [] {}, "m0", "Alpha", false},
        {"mega-ramp level 1", [] { Prefs::SetInt("mode_1_level", 1); }, "m1", "Alpha", false},
        {"stunt mode ignores the mega-ramp level",
         [] { Prefs::SetString("_mode", "mode_2"); Prefs::SetInt("mode_1_level", 1); }, "s1", "Alpha", false},
        {"stunt button 1 stores 2", [] { Prefs::SetString("_mode", "mode_2"); Prefs::SetInt("mode_2_level", 2); },
         "s2", "Alpha", false},
        {"level past the end plays level 0", [] { Prefs::SetInt("mode_1_level", 2); }, "m0", "Alpha", true},
        {"negative level plays level 0", [] { Prefs::SetInt("mode_1_level", -3); }, "m0", "Alpha", true},
        {"stunt level past the end", [] { Prefs::SetString("_mode", "mode_2"); Prefs::SetInt("mode_2_level", 3); },
         "s1", "Alpha", true},
        {"car by the menu's vehicle name", [] { Prefs::SetString("PlayerVehicle", "Beta"); }, "m0", "Beta", false},
        {"car by the garage index", [] { Prefs::SetInt("SelectedVehicle", 1); }, "m0", "Beta", false},
        {"car index past the end", [] { Prefs::SetInt("PlayerVehicle", 2); }, "m0", "Alpha", true},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a case would inherit the keys of the one before, such as the stunt mode.
        Prefs::DeleteAll();
        c.store();
        // Made anew for each case, so an error logged by an earlier run cannot count for this one.
        LogCapture log;
        StartRun();
        ASSERT_NE(handler(), nullptr);
        // Compared both ways: a valid value that logs an error fails just like a bad one that
        // stays silent.
        EXPECT_EQ(log.Contains(LogLevel::Error, "out of range"), c.logsError);
        // All four roots are looked at, so a second level left active fails too.
        for (const char* id : {"m0", "m1", "s1", "s2"}) EXPECT_EQ(Level(id)->activeSelf(), std::string(id) == c.level) << id;
        GameObject* car = handler()->currentCar.get();
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->name, c.car);
        EXPECT_TRUE(car->activeSelf());
        for (const char* other : {"Alpha", "Beta"})
            if (std::string(other) != c.car) {
                Ref<GameObject> o;
                // The unused car is inactive, so it is taken from the handler's own list.
                for (const Ref<GameObject>& p : handler()->playerCars)
                    if (p->name == other) o = p;
                EXPECT_FALSE(o->activeSelf()) << other;
            }
        // On the level's start pose, with the driver's control on.
        Transform* start = Level(c.level)->transform()->Find("Start");
        EXPECT_LT(Vec3::Distance(car->transform()->position(), start->position()), 1e-3f);
        EXPECT_LT(Quat::Angle(car->transform()->rotation(), start->rotation()), 0.1f);
        EXPECT_TRUE(car->GetComponent<Vehicle>()->controllable);
        EXPECT_FALSE(handler()->missionPass);
        EXPECT_FALSE(handler()->missionFail);
        EXPECT_EQ(engine_->report()["result"], "driving");
    }
}

TEST_F(RampTest, ReportNamesTheRunAndTheUnlockValue) {
    Prefs::SetString("_mode", "mode_2");
    Prefs::SetInt("mode_2_level", 2);
    Prefs::SetInt("mode_2_level_unlock", 1);
    Prefs::SetString("PlayerVehicle", "Beta");
    StartRun();
    const nlohmann::json& r = engine_->report();
    EXPECT_EQ(r["mode"], "mode_2");
    // The stored number, not the zero-based index, which would be 1 for s2.
    EXPECT_EQ(r["level"], 2);
    EXPECT_EQ(r["car"], "Beta");
    EXPECT_EQ(r["result"], "driving");
    EXPECT_EQ(r["checkpoints_passed"], 0);
    EXPECT_EQ(r["unlock"], 1);
}

TEST_F(RampTest, CheckpointsSwapTheirMarkersAndTheLastOnePassedIsKept) {
    StartRun();
    auto* first = In<Checkpoint_MegaRamp>("m0", "Checkpoint1");
    auto* second = In<Checkpoint_MegaRamp>("m0", "Checkpoint2");
    Touch(first, CarCollider());
    EXPECT_EQ(handler()->lastCheckpoint.get(), first->gameObject());
    // Child 0 is the marker shown until the checkpoint is passed, child 1 the one shown
    // afterwards.
    EXPECT_FALSE(first->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_TRUE(first->transform()->GetChild(1)->gameObject()->activeSelf());
    Touch(second, CarCollider());
    Touch(first, CarCollider());  // back through an earlier one
    // The last checkpoint follows the latest touch, even back to an earlier one.
    EXPECT_EQ(handler()->lastCheckpoint.get(), first->gameObject());
    Touch(first, CarCollider());  // and again: nothing new
    EXPECT_TRUE(first->transform()->GetChild(1)->gameObject()->activeSelf());
    // Four touches on two checkpoints count as two: repeats move the last checkpoint but never the
    // count.
    EXPECT_EQ(handler()->checkpointsPassed(), 2);
    EXPECT_EQ(engine_->report()["checkpoints_passed"], 2);
}

TEST_F(RampTest, TriggersIgnoreEverythingButThePlayer) {
    StartRun();
    Collider* bystander = Obj("Bystander")->GetComponent<Collider>();
    auto* cp = In<Checkpoint_MegaRamp>("m0", "Checkpoint1");
    Touch(cp, bystander);
    Touch(In<FinishPoint>("m0", "Finish"), bystander);
    Touch(In<Gameover>("m0", "Void"), bystander);
    // A touch without any collider must be ignored as well.
    Touch(cp, nullptr);
    // Gives a result that comes with a delay time to show before the flags are checked.
    Seconds(1.0);
    EXPECT_FALSE(handler()->lastCheckpoint);
    EXPECT_TRUE(cp->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_FALSE(handler()->missionPass);
    EXPECT_FALSE(handler()->missionFail);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(RampTest, ASceneWithoutLevelsOrCarsReportsItAndDoesNotCrash) {
    // Replaces the scene file before StartRun loads it, leaving a handler with no levels, cars or
    // panels.
    Write("scenes/Ramp.json", R"({"objects": [{"name": "Handler", "components": [{"type": "MegaRampHandler"}]}]})");
    LogCapture log;
    StartRun();
    // Nothing was stored, so the mode named is the default one.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no levels of mode mode_1"));
    EXPECT_FALSE(handler()->currentCar);
    // The handler's per-frame work must also cope without a car; getting through these frames is
    // the check.
    Frames(10);
}

}  // namespace
