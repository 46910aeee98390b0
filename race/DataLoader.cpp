#include "race/DataLoader.h"

#include "platform/prefs/PrefKeys.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/prefs/Prefs.h"

namespace Brumo {

RL_COMPONENT(DataLoader, "DataLoader");

std::optional<int32_t> DataLoader::DifficultyFromName(const std::string& name) {
    if (name == "Easy") return 1;
    if (name == "Medium") return 2;
    if (name == "Hard") return 3;
    return std::nullopt;
}

const char* DataLoader::DifficultyName(int32_t difficulty) {
    switch (difficulty) {
        case 0: return "Custom";
        case 1: return "Easy";
        case 2: return "Meduim";
        case 3: return "Hard";
        default: return "Unknown";
    }
}

std::optional<RaceManager::RaceType> DataLoader::RaceTypeFromName(const std::string& name) {
    const auto& names = EnumNames<RaceManager::RaceType>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) return static_cast<RaceManager::RaceType>(i);
    return std::nullopt;
}

void DataLoader::LoadRacePreferences() {
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) rm = GetComponent<RaceManager>();
    if (rm) LoadRacePreferences(*rm);
}

void DataLoader::LoadRacePreferences(RaceManager& rm) {
    using namespace PrefKeys;
    if (Prefs::HasKey(PlayerVehicle.name)) {
        std::string vehicle = Prefs::GetString(PlayerVehicle.name);
        Log::Info("Loading Player Vehicle : {}", vehicle);
        std::string path = ResourceFolder + vehicle;
        // A name with no such template leaves the race without a player vehicle, which the race reports.
        rm.playerCar = Resources::TemplateExists(path) ? TemplateRef{path} : TemplateRef{};
    }
    if (Prefs::HasKey(PlayerName.name)) {
        std::string name = Prefs::GetString(PlayerName.name);
        if (!name.empty()) {
            Log::Info("Loading Player Name : {}", name);
            rm.playerName = name;
        }
    }
    if (Prefs::HasKey(Laps.name)) {
        int32_t laps = Prefs::GetInt(Laps.name);
        Log::Info("Loading Laps : {}", laps);
        rm.totalLaps = laps;
    }
    if (Prefs::HasKey(Opponents.name)) {
        int32_t opponents = Prefs::GetInt(Opponents.name);
        Log::Info("Loading Racers : {}", opponents + 1);
        rm.totalRacers = opponents + 1;
    }
    if (Prefs::HasKey(AiDifficulty.name)) {
        if (auto d = DifficultyFromName(Prefs::GetString(AiDifficulty.name))) {
            Log::Info("Loading AI Difficulty : {}", DifficultyName(*d));
            rm.aiDifficulty = *d;
        }
    }
    if (Prefs::HasKey(RaceType.name)) {
        std::string type = Prefs::GetString(RaceType.name);
        if (type.empty()) {
            Log::Info("Race type was not loaded");
        } else if (auto t = RaceTypeFromName(type)) {
            Log::Info("Loading Race Type : {}", type);
            rm._raceType = *t;
        }
    }
}

}  // namespace Brumo
