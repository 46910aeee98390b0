#pragma once
// The race's preference keys: the settings the menu hands to the race scene, the currency and career, the
// best laps, and the race's own settings (volume, steering on phones, auto acceleration). The menu writes
// most of them; the race reads them back.
#include <string>
#include <string_view>

#include "platform/prefs/PrefKey.h"

namespace PrefKeys {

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

// Currency and race career.

// Spendable currency. Absent means a first start: the account empties the whole store and starts again.
inline constexpr IntKey Currency{"Currency", 0};
// All currency ever earned; its readers pass the current currency as the default.
inline constexpr IntKey TotalCurrency{"TotalCurrency", 0};
// Highest unlocked race track index: tracks 0 to value are unlocked.
inline constexpr IntKey LevelLocking{"levelLocking", 0};
// Races finished first; present -> value + 1, absent -> 1.
inline constexpr IntKey FirstPosCount{"FIRSTPOS_COUNT", 0};

// The best lap on that race scene, already formatted; the menu shows NoBestTime when absent.
inline BuiltPrefKey<std::string> BestTimeKey(std::string_view sceneName) {
    return {"BestTime" + std::string(sceneName), ""};
}
inline constexpr const char* NoBestTime = "--:--:--";
// Read only when present: the same best lap in seconds, the one that is compared.
inline BuiltPrefKey<float> BestTimeFloatKey(std::string_view sceneName) {
    return {"BestTimeFloat" + std::string(sceneName), 0.0f};
}

// Settings.

// Global audio volume, 0 to 1.
inline constexpr FloatKey MasterVolume{"MasterVolume", 1.0f};
// Race steering on phones, one of the two values below. The mobile control manager stores "Touch" when it
// is created and finds the key absent.
inline constexpr StringKey MobileControlType{"MobileControlType", "Touch"};
inline constexpr const char* MobileControlTouch = "Touch";
inline constexpr const char* MobileControlTilt = "Tilt";
// "True" = the race accelerates by itself; anything else, or absence, is off.
inline constexpr StringKey AutoAcceleration{"AutoAcceleration", ""};

}  // namespace PrefKeys
