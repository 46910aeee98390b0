#pragma once
// Copies the race settings the menu stored (vehicle, player name, laps, opponents, AI difficulty, race
// type) into the race manager when it asks at creation. Each setting is applied only when its key is
// present. The store is outside input: a vehicle that is not a race vehicle, a lap or opponent count out of
// the menu's range or stored as another kind is not taken as it stands (see LoadRacePreferences).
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

    // The menu's ranges (the command line's too): laps 1..1000, opponents 0..99.
    static constexpr int32_t kMaxLaps = 1000;
    static constexpr int32_t kMaxOpponents = 99;

    void LoadRacePreferences();
    // Applies the stored settings to `rm` (the pure part of LoadRacePreferences).
    void LoadRacePreferences(RaceManager& rm);

    // "Easy" 1, "Medium" 2, "Hard" 3; nothing for any other text ("Custom" included).
    static std::optional<int32_t> DifficultyFromName(const std::string& name);
    static const char* DifficultyName(int32_t difficulty);
    // An exact, case-sensitive race type name; nothing for any other text.
    static std::optional<RaceManager::RaceType> RaceTypeFromName(const std::string& name);
    // Whether the template at `path` builds a racer: its root (following the templates it starts from)
    // carries a Statistics component, as every racer's root does. A ramp car does not.
    static bool IsRaceVehicle(const std::string& path);
};

}  // namespace Brumo
