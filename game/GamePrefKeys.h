#pragma once
// The game shell's preference keys: the ramp levels' modes and unlocks, the garage's purchases and
// choices, the menu's settings and the rate prompt. (The race's keys are in race/RacePrefKeys.h.)
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/prefs/PrefKey.h"
#include "vehicles/VehiclePrefKeys.h"  // the vehicle's paint and rims, read by the race too

namespace PrefKeys {

// Level modes and ramp levels.

// The level mode chosen in the mode panel; one of the two values below.
inline constexpr StringKey Mode{"_mode", "mode_1"};
inline constexpr const char* ModeMegaRamp = "mode_1";
inline constexpr const char* ModeStunt = "mode_2";
// Level index chosen in each mode. Mega-ramp buttons store their index from 0, stunt buttons index + 1.
inline constexpr IntKey Mode1Level{"mode_1_level", 0};
inline constexpr IntKey Mode2Level{"mode_2_level", 0};
// Highest usable level button of each mode: button i is usable when i <= value.
inline constexpr IntKey Mode1LevelUnlock{"mode_1_level_unlock", 0};
inline constexpr IntKey Mode2LevelUnlock{"mode_2_level_unlock", 0};

// The level and unlock keys of a mode as the readers pick them: "mode_1" selects the mega-ramp keys and
// every other text the stunt keys.
constexpr const IntKey& LevelKeyFor(std::string_view mode) {
    return mode == ModeMegaRamp ? Mode1Level : Mode2Level;
}
constexpr const IntKey& LevelUnlockKeyFor(std::string_view mode) {
    return mode == ModeMegaRamp ? Mode1LevelUnlock : Mode2LevelUnlock;
}

// The garage.

// Vehicles bought in the garage; present -> value + 1, absent -> 1.
inline constexpr IntKey CarsUnlockedCount{"CARSUNLOCKED_COUNT", 0};
// Menu index of the vehicle last chosen in the garage; read only when present, or with default 0.
inline constexpr IntKey SelectedVehicle{"SelectedVehicle", 0};

// 1 once the menu vehicle or track of that name is unlocked. A race reward's unlock text is used as a key
// unchanged; the menu sees it only when it has this form.
inline BuiltPrefKey<int32_t> UnlockedKey(std::string_view name) {
    return {std::string(name) + "Unlocked", 0};
}
// 1 once the body colour (rim) with that ID was bought for that vehicle. Written only when absent, so a
// purchase is never undone.
inline BuiltPrefKey<int32_t> BodyColorKey(int32_t colorId, std::string_view vehicleName) {
    return {"BodyColor" + std::to_string(colorId) + std::string(vehicleName), 0};
}
inline BuiltPrefKey<int32_t> VehicleRimKey(int32_t rimId, std::string_view vehicleName) {
    return {"VehicleRim" + std::to_string(rimId) + std::string(vehicleName), 0};
}
// Settings.

// Engine quality level index; applied only when present.
inline constexpr IntKey GraphicLevel{"GraphicLevel", 0};
// 1 = auto drive on, any other value off; absent counts as on.
inline constexpr IntKey AutoMode{"AUTO_MODE", 1};

// The rate prompt.

// Menu openings since the prompt was last due, 0 to 4. The menu's name for it is RATEUSCOUNTER_PREF.
inline constexpr IntKey RateUsCounter{"RATEUS_COUNTER", 0};
// 1 once the player opened the store rating link (the menu's RATEUSCOMPLETED_PREF).
inline constexpr IntKey RateUsCompleted{"RATEUS_COMPLETED", 0};

// The demo scene.

// How often the demo scene has run.
inline constexpr IntKey DemoRuns{"DemoRuns", 0};

}  // namespace PrefKeys
