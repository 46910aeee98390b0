#pragma once
// Every preference key the game reads or writes, with its kind and the value its readers use when it is
// absent. The names are the contract between scenes: the menu writes the race settings and the race scene
// reads them back, so a key is spelled here once and nowhere else.
//
// A fixed key is a small record of its name and its absent value; its C++ type is its kind, so
//     Prefs::GetString(PrefKeys::Mode.name, PrefKeys::Mode.defaultValue)
// reads "_mode" the way every reader of it does. Where the readers test presence instead of reading with a
// default (the race settings, the customisation positions, ...), the comment says so and `defaultValue` is
// what a one-argument read returns. Keys built from a name are made by the functions below.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/prefs/PrefKey.h"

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

// Race settings the menu hands to the race scene. The race reads each one only when it is present and
// otherwise keeps the value the scene was built with.

// Resource name of the chosen vehicle under "PlayerVehicles/". The ramp level reads it as an integer
// (default 0), which the store answers with that default and a warning while a name is stored.
inline constexpr StringKey PlayerVehicle{"PlayerVehicle", ""};
// The player's display name; an empty text counts as absent.
inline constexpr StringKey PlayerName{"PlayerName", ""};
// A race type name: "Circuit", "LapKnockout", "TimeTrial", "SpeedTrap", "Checkpoints", "Elimination",
// "Drift".
inline constexpr StringKey RaceType{"RaceType", ""};
// "Easy", "Medium", "Hard", or "Custom" (which the race ignores).
inline constexpr StringKey AiDifficulty{"AiDifficulty", ""};
// AI opponents; the race has this many + 1 racers.
inline constexpr IntKey Opponents{"Opponents", 0};
inline constexpr IntKey Laps{"Laps", 0};

// Currency, race career and unlocks.

// Spendable currency. Absent means a first start: the account empties the whole store and starts again.
inline constexpr IntKey Currency{"Currency", 0};
// All currency ever earned; its readers pass the current currency as the default.
inline constexpr IntKey TotalCurrency{"TotalCurrency", 0};
// Highest unlocked race track index: tracks 0 to value are unlocked.
inline constexpr IntKey LevelLocking{"levelLocking", 0};
// Races finished first; present -> value + 1, absent -> 1.
inline constexpr IntKey FirstPosCount{"FIRSTPOS_COUNT", 0};
// Vehicles bought in the garage; present -> value + 1, absent -> 1.
inline constexpr IntKey CarsUnlockedCount{"CARSUNLOCKED_COUNT", 0};
// Menu index of the vehicle last chosen in the garage; read only when present, or with default 0.
inline constexpr IntKey SelectedVehicle{"SelectedVehicle", 0};

// Integer, default 0: 1 once the menu vehicle or track of that name is unlocked. A race reward's unlock text
// is used as a key unchanged; the menu sees it only when it has this form.
inline std::string UnlockedKey(std::string_view name) {
    return std::string(name) + "Unlocked";
}
// Integer, default 0: 1 once the body colour (rim) with that ID was bought for that vehicle. Written only
// when absent, so a purchase is never undone.
inline std::string BodyColorKey(int32_t colorId, std::string_view vehicleName) {
    return "BodyColor" + std::to_string(colorId) + std::string(vehicleName);
}
inline std::string VehicleRimKey(int32_t rimId, std::string_view vehicleName) {
    return "VehicleRim" + std::to_string(rimId) + std::string(vehicleName);
}
// Integer, read only when present: position in the menu's colour (rim) list applied to that vehicle.
inline std::string CurrentBodyColorKey(std::string_view vehicleName) {
    return "CurrentBodyColor" + std::string(vehicleName);
}
inline std::string CurrentRimKey(std::string_view vehicleName) {
    return "CurrentRim" + std::string(vehicleName);
}
// String: the best lap on that race scene, already formatted; the menu shows NoBestTime when absent.
inline std::string BestTimeKey(std::string_view sceneName) {
    return "BestTime" + std::string(sceneName);
}
inline constexpr const char* NoBestTime = "--:--:--";
// Float, read only when present: the same best lap in seconds, the one that is compared.
inline std::string BestTimeFloatKey(std::string_view sceneName) {
    return "BestTimeFloat" + std::string(sceneName);
}

// Settings.

// Engine quality level index; applied only when present.
inline constexpr IntKey GraphicLevel{"GraphicLevel", 0};
// Global audio volume, 0 to 1.
inline constexpr FloatKey MasterVolume{"MasterVolume", 1.0f};
// 1 = music on, 0 = off; absent counts as on.
inline constexpr IntKey SoundOn{"SOUND_ON", 1};
// Race steering on phones, one of the two values below. The mobile control manager stores "Touch" when it
// is created and finds the key absent.
inline constexpr StringKey MobileControlType{"MobileControlType", "Touch"};
inline constexpr const char* MobileControlTouch = "Touch";
inline constexpr const char* MobileControlTilt = "Tilt";
// "True" = the race accelerates by itself; anything else, or absence, is off.
inline constexpr StringKey AutoAcceleration{"AutoAcceleration", ""};
// Ramp-game steering: 0 = touch buttons, 1 = tilt, 2 = steering wheel.
inline constexpr IntKey SteerControl{"SteerControl", 0};
// 1 = auto drive on, any other value off; absent counts as on.
inline constexpr IntKey AutoMode{"AUTO_MODE", 1};

// Rating prompt and privacy.

// The menu's names for the two rate-prompt keys.
inline constexpr const char* RATEUSCOUNTER_PREF = "RATEUS_COUNTER";
inline constexpr const char* RATEUSCOMPLETED_PREF = "RATEUS_COMPLETED";
// Menu openings since the prompt was last due, 0 to 4.
inline constexpr IntKey RateUsCounter{RATEUSCOUNTER_PREF, 0};
// 1 once the player opened the store rating link.
inline constexpr IntKey RateUsCompleted{RATEUSCOMPLETED_PREF, 0};
// 1 once the in-game privacy panel has been answered.
inline constexpr IntKey Privacy{"Privacy", 0};
// The privacy panel's answer: 1 = personalised ads accepted, 0 = rejected. The ad layer hands it to the
// mediation adapters and to its ad requests.
inline constexpr IntKey AdmobGdpr{"AdmobGdpr", 0};
// 1 when the privacy panel was answered with reject. Nothing reads it.
inline constexpr IntKey GdprPenal{"GDPRPenal", 0};
// The consent SDK's own record, kept across runs as a phone keeps it: its status (0 unknown, 1 not
// required, 2 required, 3 obtained) and whether the form was answered with consent to personalised ads.
inline constexpr IntKey SdkConsentStatus{"sdk.consent.status", 0};
inline constexpr IntKey SdkConsentPersonalised{"sdk.consent.personalised", 0};

}  // namespace PrefKeys
