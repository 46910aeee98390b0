/*
 * Pure decisions for a ramp run: stored values and indices come in, and a usable index, unlock
 * value or text goes out. Bad input gets a fallback instead of a failure, so callers need no
 * checks beyond an empty list.
 */
#include "game/ramp/RampRules.h"

#include <cmath>

#include "game/GamePrefKeys.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

namespace RampRules {

int IndexOrFirst(int stored, int count, std::string_view what) {
    if (stored >= 0 && stored < count) return stored;
    if (count > 0)
        Log::Error("Stored {} {} is out of range (0 to {}); using 0", what, stored, count - 1);
    return 0;
}

int ChooseCar(const std::optional<PrefEntry>& playerVehicle, const std::optional<PrefEntry>& selectedVehicle,
              const std::vector<std::string>& carNames) {
    const int count = static_cast<int>(carNames.size());
    if (playerVehicle && playerVehicle->kind == PrefKind::String) {
        // With duplicate names the first car wins.
        for (int i = 0; i < count; ++i)
            if (carNames[static_cast<size_t>(i)] == playerVehicle->stringValue) return i;
        Log::Info("The ramp level has no car named \"{}\"; choosing by the garage index", playerVehicle->stringValue);
    } else if (playerVehicle && playerVehicle->kind == PrefKind::Int) {
        // An integer settles the choice even when out of range: it gives car 0 and SelectedVehicle
        // is not consulted.
        return IndexOrFirst(playerVehicle->intValue, count, "car index");
    }
    if (selectedVehicle && selectedVehicle->kind == PrefKind::Int)
        return IndexOrFirst(selectedVehicle->intValue, count, "car index");
    return 0;
}

int ButtonIndex(std::string_view mode, int storedLevel) {
    if (mode == PrefKeys::ModeMegaRamp) return storedLevel;
    return storedLevel > 0 ? storedLevel - 1 : 0;
}

std::optional<int> RaisedUnlock(int button, int unlockValue) {
    // With unlock 2, finishing button 2 stores 3, while finishing button 1 stores nothing.
    if (button >= unlockValue) return unlockValue + 1;
    return std::nullopt;
}

int DrawReward(Random& random) { return random.Range(100, 1000); }

std::string SpeedText(float kmh) {
    // lround has no defined result for NaN or infinity, so those read as 0; 72.5 reads as 73.
    long whole = std::isfinite(kmh) ? std::lround(kmh) : 0;
    return std::to_string(whole) + "\nKMH";
}

int NextControlSprite(int controlIndex) {
    switch (controlIndex) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 0;
        default: return -1;
    }
}

}  // namespace RampRules
