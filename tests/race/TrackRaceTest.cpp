// Races on a shipped track in-process, with physics and the AI drivers: the cases the
// command line cannot set up (a short checkpoint clock, a slow racer).
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/prefs/Prefs.h"
#include "vehicles/Vehicle.h"
#include "platform/core/Log.h"
#include "race/RaceManager.h"
#include "race/RacerVehicle.h"
#include "race/Statistics.h"
#include "tests/support/ShippedRaceFixture.h"

namespace {

using TrackRace = ShippedRaceFixture;

TEST_F(TrackRace, CheckpointRaceKnocksOutTheRacerWhoRunsOutOfTime) {
    Prefs::SetString("RaceType", "Checkpoints");
    Prefs::SetInt("Opponents", 3);
    Prefs::SetInt("Laps", 1);
    ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("SunsetOval")));
    auto* rm = Brumo::RaceManager::instance.get();
    ASSERT_NE(rm, nullptr);
    rm->initialCheckpointTime = 24;  // enough to reach the first checkpoint at racing speed, not at 30 km/h
    engine_->RunFrames(1, 1.0 / 60.0);
    ASSERT_EQ(rm->totalRacers, 4);

    Brumo::Statistics* slow = nullptr;
    for (auto* s : FindObjectsOfType<Brumo::Statistics>())
        if (!s->IsPlayer()) slow = s;
    ASSERT_NE(slow, nullptr);
    // A car that tops out at 30 km/h (the AI reads its top speed from the vehicle).
    constexpr float kSlowKmh = 30;
    // The controllers hold their top speed in their own unit and restore it every step from the cache
    // (nitro raises it to nitroTopSpeed): all three are set.
    Vehicle* v = Brumo::RacerVehicle::VehicleOf(slow->gameObject());
    if (!v || v->kind() == Vehicle::Kind::PackageCar) FAIL() << "the opponent drives no framework vehicle";
    const float top = v->_speedUnit == Vehicle::SpeedUnit::KPH ? kSlowKmh : kSlowKmh / 1.609344f;
    v->topSpeed = v->topspeedCache = v->nitro.nitroTopSpeed = top;

    for (int f = 0; f < 60 * 90 && !slow->knockedOut; ++f) engine_->RunFrames(1, 1.0 / 60.0);
    EXPECT_TRUE(slow->knockedOut);
    EXPECT_EQ(slow->checkpoint, 0);
    for (auto* s : FindObjectsOfType<Brumo::Statistics>()) {
        if (s == slow) continue;
        EXPECT_FALSE(s->knockedOut) << s->racerDetails.racerName;
        EXPECT_GE(s->checkpoint, 1) << s->racerDetails.racerName;
    }
}

TEST_F(TrackRace, SpeedTrapReadingsAreWholeMilesPerHourFromTheCarsKilometresPerHour) {
    Prefs::SetString("RaceType", "SpeedTrap");
    Prefs::SetInt("Opponents", 1);
    Prefs::SetInt("Laps", 1);
    ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("SunsetOval")));
    engine_->RunFrames(1, 1.0 / 60.0);
    Brumo::Statistics* player = nullptr;
    for (auto* s : FindObjectsOfType<Brumo::Statistics>())
        if (s->IsPlayer()) player = s;
    ASSERT_NE(player, nullptr);
    Vehicle* car = Brumo::RacerVehicle::VehicleOf(player->gameObject());
    ASSERT_NE(car, nullptr);
    ASSERT_FALSE(player->checkpoints.empty());  // the speed traps count in this race type

    LogCapture log;
    float kmh = 0;
    for (int f = 0; f < 60 * 90 && player->speedRecord == 0; ++f) {
        kmh = car->SpeedKmh();
        engine_->RunFrames(1, 1.0 / 60.0);
    }
    ASSERT_GT(player->speedRecord, 0);
    EXPECT_EQ(player->speedRecord, std::round(player->speedRecord));
    // The car reads km/h; the trap records mph (a km/h reading taken as mph would be 1.6 times larger).
    EXPECT_NEAR(player->speedRecord, kmh / 1.609344f, 3.0f) << kmh << " km/h";
    EXPECT_TRUE(log.Contains("+ " + std::to_string(static_cast<int>(player->speedRecord)) + " mph"));
    EXPECT_EQ(player->checkpoint, 0);  // speed traps are not time checkpoints
}

}  // namespace
