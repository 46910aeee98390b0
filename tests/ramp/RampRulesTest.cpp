// The scene-free rules of a ramp run: stored values to level and car, unlocks, reward, readouts.
#include <gtest/gtest.h>

#include "game/GamePrefKeys.h"
#include "game/ramp/RampRules.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

namespace {

std::optional<PrefEntry> Text(const char* key, const char* value) {
    PrefEntry e;
    e.key = key;
    e.kind = PrefKind::String;
    e.stringValue = value;
    return e;
}
std::optional<PrefEntry> Int(const char* key, int value) {
    PrefEntry e;
    e.key = key;
    e.kind = PrefKind::Int;
    e.intValue = value;
    return e;
}

TEST(RampRules, StoredIndexOutsideTheListFallsBackToZeroWithAnErrorLine) {
    struct Case {
        int stored, count, expected;
        bool logsError;
    } cases[] = {
        {0, 5, 0, false}, {4, 5, 4, false}, {5, 5, 0, true}, {-1, 5, 0, true}, {1 << 30, 5, 0, true},
        {0, 0, 0, false},  // nothing to choose from: the caller reports that itself
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(RampRules::IndexOrFirst(c.stored, c.count, "level"), c.expected) << c.stored << " of " << c.count;
        EXPECT_EQ(log.Count(LogLevel::Error), c.logsError ? 1 : 0) << c.stored << " of " << c.count;
    }
}

TEST(RampRules, CarComesFromTheMenuChoice) {
    const std::vector<std::string> cars{"Hatch", "Muscle", "Rally"};
    struct Case {
        const char* what;
        std::optional<PrefEntry> playerVehicle, selectedVehicle;
        int expected;
        bool logsError;
    } cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, 0, false},
        {"vehicle name", Text("PlayerVehicle", "Rally"), Int("SelectedVehicle", 0), 2, false},
        {"unknown name uses the garage index", Text("PlayerVehicle", "Bus"), Int("SelectedVehicle", 1), 1, false},
        {"unknown name, no index", Text("PlayerVehicle", "Bus"), std::nullopt, 0, false},
        {"integer vehicle is the index", Int("PlayerVehicle", 1), Int("SelectedVehicle", 2), 1, false},
        {"integer vehicle past the end", Int("PlayerVehicle", 3), std::nullopt, 0, true},
        {"negative integer vehicle", Int("PlayerVehicle", -2), std::nullopt, 0, true},
        {"garage index past the end", std::nullopt, Int("SelectedVehicle", 9), 0, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(RampRules::ChooseCar(c.playerVehicle, c.selectedVehicle, cars), c.expected) << c.what;
        EXPECT_EQ(log.Count(LogLevel::Error), c.logsError ? 1 : 0) << c.what;
    }
}

TEST(RampRules, UnlockOpensOneLevelOnlyForTheNewestButton) {
    using PrefKeys::ModeMegaRamp;
    using PrefKeys::ModeStunt;
    struct Case {
        const char* mode;
        int storedLevel, unlock;
        std::optional<int> expected;
    } cases[] = {
        {ModeMegaRamp, 0, 0, 1},             // fresh install, first level
        {ModeMegaRamp, 0, 1, std::nullopt},  // the same level again
        {ModeMegaRamp, 1, 3, std::nullopt},  // an older level
        {ModeMegaRamp, 3, 3, 4},             // the newest usable level
        {ModeMegaRamp, 6, 2, 3},             // above the value (it was lowered): exactly one more
        {ModeStunt, 1, 0, 1},                // stunt button 0 stores 1
        {ModeStunt, 1, 1, std::nullopt},     // replaying stunt button 0 after it unlocked button 1
        {ModeStunt, 2, 1, 2},                // stunt button 1 is the newest
        {ModeStunt, 3, 3, std::nullopt},     // stunt button 2 below the value 3
        {ModeStunt, 0, 0, 1},                // no button pressed yet: the first stunt level
        {"", 0, 0, 1},                       // any other mode text reads the stunt keys
    };
    for (const Case& c : cases) {
        int button = RampRules::ButtonIndex(c.mode, c.storedLevel);
        EXPECT_EQ(RampRules::RaisedUnlock(button, c.unlock), c.expected)
            << c.mode << " level " << c.storedLevel << " unlock " << c.unlock;
    }
}

TEST(RampRules, RewardStaysWithin100And999) {
    Random random(7);
    int lo = 1000, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        int r = RampRules::DrawReward(random);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 999);
}

TEST(RampRules, SpeedReadoutIsWholeKmhOverKmh) {
    EXPECT_EQ(RampRules::SpeedText(0.0f), "0\nKMH");
    EXPECT_EQ(RampRules::SpeedText(87.4f), "87\nKMH");
    EXPECT_EQ(RampRules::SpeedText(87.5f), "88\nKMH");
    EXPECT_EQ(RampRules::SpeedText(179.96f), "180\nKMH");
}

TEST(RampRules, ControlButtonShowsTheNextMode) {
    EXPECT_EQ(RampRules::NextControlSprite(0), 1);
    EXPECT_EQ(RampRules::NextControlSprite(1), 2);
    EXPECT_EQ(RampRules::NextControlSprite(2), 0);
    EXPECT_EQ(RampRules::NextControlSprite(3), -1);
    EXPECT_EQ(RampRules::NextControlSprite(-1), -1);
}

}  // namespace
