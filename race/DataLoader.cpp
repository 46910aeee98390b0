/*
 * Overlays the player's stored choices on the values a RaceManager already holds.
 * LoadRacePreferences() finds the manager and passes it to the overload, which works through the
 * settings one after another, none depending on another. Names are mapped or checked by the static
 * helpers, and the two counts go through StoredCount. A setting that is absent or refused leaves
 * its field untouched, so the manager must have its own values before the call.
 */
#include "race/DataLoader.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/prefs/Prefs.h"
#include "race/RacePrefKeys.h"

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

// The index of the matching name is cast straight to the enum, so the names must stand in
// enumerator order, counting from 0.
std::optional<RaceManager::RaceType> DataLoader::RaceTypeFromName(const std::string& name) {
    const auto& names = EnumNames<RaceManager::RaceType>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) return static_cast<RaceManager::RaceType>(i);
    return std::nullopt;
}

// Falls back to a RaceManager on the same object while the shared instance is unset; with neither,
// nothing is loaded.
void DataLoader::LoadRacePreferences() {
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) rm = GetComponent<RaceManager>();
    if (rm) LoadRacePreferences(*rm);
}

// Walks from the template to its base, one link per pass, and stops at the first Statistics found.
// The depth limit allows 17 templates and also ends a chain that loops back on itself.
bool DataLoader::IsRaceVehicle(const std::string& path) {
    if (!Resources::TemplateExists(path)) return false;
    const Template* t = Resources::LoadTemplate(path);
    // A template may start from another one; the loader refuses chains deeper than this too.
    for (int depth = 0; t && depth <= 16; ++depth) {
        const nlohmann::json& root = t->root;
        if (auto c = root.find("components"); c != root.end() && c->is_array()) {
            for (const nlohmann::json& comp : *c) {
                auto type = comp.is_object() ? comp.find("type") : comp.end();
                if (type != comp.end() && type->is_string() && *type == "Statistics") return true;
            }
        }
        auto base = root.find("template");
        // Existence is checked before the load, so a missing base ends the walk as "not a race
        // vehicle".
        if (base == root.end() || !base->is_string() || !Resources::TemplateExists(base->get<std::string>())) break;
        t = Resources::LoadTemplate(base->get<std::string>());
    }
    return false;
}

namespace {
// The stored integer under `key`, or nothing (with an error line) when the key holds another kind.
std::optional<int32_t> StoredCount(const char* key, const char* what, int64_t sceneValue) {
    // The kind is tested before intValue is read; sceneValue serves only the error line.
    std::optional<PrefEntry> e = Prefs::Find(key);
    if (e && e->kind == PrefKind::Int) return e->intValue;
    Log::Error("Stored {} (\"{}\") is a {}, not a whole number; keeping the track's {}", what, key,
               e ? PrefKindName(e->kind) : "nothing", sceneValue);
    return std::nullopt;
}
}  // namespace

void DataLoader::LoadRacePreferences(RaceManager& rm) {
    using namespace PrefKeys;
    if (Prefs::HasKey(PlayerVehicle)) {
        std::string vehicle = Prefs::Get(PlayerVehicle);
        Log::Info("Loading Player Vehicle : {}", vehicle);
        // Joined without a separator, so ResourceFolder must end in a slash.
        std::string path = ResourceFolder + vehicle;
        if (IsRaceVehicle(path)) {
            rm.playerCar = TemplateRef{path};
        } else {
            // A name the garage no longer has, a ramp car (the ramp level stores its cars under the same
            // key) or anything else: a race without the player's car would run with nobody to finish it.
            Log::Error("Stored vehicle \"{}\" is not a race vehicle (no template {} that builds a racer); "
                       "racing the track's own vehicle \"{}\"",
                       vehicle, path, rm.playerCar.path);
        }
    }
    if (Prefs::HasKey(PlayerName)) {
        std::string name = Prefs::Get(PlayerName);
        if (!name.empty()) {
            Log::Info("Loading Player Name : {}", name);
            rm.playerName = name;
        }
    }
    if (Prefs::HasKey(Laps)) {
        if (std::optional<int32_t> laps = StoredCount(Laps.name, "laps", rm.totalLaps)) {
            Log::Info("Loading Laps : {}", *laps);
            // Out-of-range laps are pulled to the nearest limit: 0 or -3 races 1 lap, 5000 races
            // 1000.
            rm.totalLaps = std::clamp(*laps, 1, kMaxLaps);
            if (rm.totalLaps != *laps)
                Log::Warning("Stored laps {} are outside 1 to {}; racing {}", *laps, kMaxLaps, rm.totalLaps);
        }
    }
    if (Prefs::HasKey(Opponents)) {
        // totalRacers includes the player, hence the minus 1; widening first keeps the subtraction
        // from overflowing.
        if (std::optional<int32_t> opponents = StoredCount(Opponents.name, "opponents", static_cast<int64_t>(rm.totalRacers) - 1)) {
            if (*opponents < 0) {
                // Not a count at all; taken as 0 it would make a race of one that pays first place.
                Log::Error("Stored opponents {} is negative; keeping the track's {}", *opponents,
                           static_cast<int64_t>(rm.totalRacers) - 1);
            } else {
                // Capping before adding the player keeps n + 1 from overflowing: 150 stored
                // opponents become 99, so 100 racers.
                const int32_t n = std::min(*opponents, kMaxOpponents);
                Log::Info("Loading Racers : {}", n + 1);
                if (n != *opponents) Log::Warning("Stored opponents {} are more than {}; racing {}", *opponents, kMaxOpponents, n);
                rm.totalRacers = n + 1;
            }
        }
    }
    if (Prefs::HasKey(AiDifficulty)) {
        // A name DifficultyFromName does not map, "Custom" among them, keeps the manager's
        // difficulty.
        if (auto d = DifficultyFromName(Prefs::Get(AiDifficulty))) {
            Log::Info("Loading AI Difficulty : {}", DifficultyName(*d));
            rm.aiDifficulty = *d;
        }
    }
    if (Prefs::HasKey(RaceType)) {
        std::string type = Prefs::Get(RaceType);
        if (type.empty()) {
            Log::Info("Race type was not loaded");
        } else if (auto t = RaceTypeFromName(type)) {
            Log::Info("Loading Race Type : {}", type);
            rm._raceType = *t;
        }
    }
}

}  // namespace Brumo
