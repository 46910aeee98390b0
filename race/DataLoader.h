#pragma once
// Copies the race settings the menu stored (vehicle, player name, laps, opponents, AI difficulty, race
// type) into the race manager when it asks at creation. Each setting is applied only when its key is
// present; the race manager clamps the numbers afterwards.
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "race/RaceManager.h"

namespace Brumo {

class DataLoader : public Component {
public:
    std::string ResourceFolder = "PlayerVehicles/";  // where the race vehicle templates live
    template <class V> void Fields(V& v) { v("ResourceFolder", ResourceFolder); }

    void LoadRacePreferences();
    // Applies the stored settings to `rm` (the pure part of LoadRacePreferences).
    void LoadRacePreferences(RaceManager& rm);

    // "Easy" 1, "Medium" 2, "Hard" 3; nothing for any other text ("Custom" included).
    static std::optional<int32_t> DifficultyFromName(const std::string& name);
    static const char* DifficultyName(int32_t difficulty);
    // An exact, case-sensitive race type name; nothing for any other text.
    static std::optional<RaceManager::RaceType> RaceTypeFromName(const std::string& name);
};

}  // namespace Brumo
