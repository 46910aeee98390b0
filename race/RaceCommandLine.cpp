// The race options of the command line: --race TYPE --laps N --opponents N --difficulty NAME. They write
// the preference keys the menu's Play writes, so the track scene that loads next reads them exactly as it
// reads a race started from the menu.
#include "race/RaceCommandLine.h"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/app/App.h"
#include "platform/core/Numbers.h"
#include "platform/data/Resources.h"
#include "platform/prefs/PrefKeys.h"
#include "platform/prefs/Prefs.h"
#include "race/DataLoader.h"

namespace Brumo {

int ParseRaceOptions(const std::map<std::string, std::string>& extra, RaceOptions& out, std::string& error) {
    auto given = [&](const char* name) -> const std::string* {
        auto it = extra.find(name);
        return it == extra.end() ? nullptr : &it->second;
    };
    if (const std::string* type = given("race")) {
        if (!DataLoader::RaceTypeFromName(*type)) {
            error = "--race must be Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination or Drift, "
                    "not \"" + *type + "\"";
            return 2;
        }
        out.raceType = *type;
    }
    if (const std::string* text = given("laps")) {
        out.laps = Numbers::ParseInteger<int32_t>(*text, 1, DataLoader::kMaxLaps);
        if (!out.laps) {
            error = "--laps needs a whole number from 1 to 1000, not \"" + *text + "\"";
            return 2;
        }
    }
    if (const std::string* text = given("opponents")) {
        out.opponents = Numbers::ParseInteger<int32_t>(*text, 0, DataLoader::kMaxOpponents);
        if (!out.opponents) {
            error = "--opponents needs a whole number from 0 to 99, not \"" + *text + "\"";
            return 2;
        }
    }
    if (const std::string* d = given("difficulty")) {
        if (*d != "Custom" && !DataLoader::DifficultyFromName(*d)) {
            error = "--difficulty must be Easy, Medium, Hard or Custom, not \"" + *d + "\"";
            return 2;
        }
        out.difficulty = *d;
    }
    return 0;
}

namespace {

// Whether a scene file holds a race manager anywhere in its objects.
bool HoldsRaceManager(const std::string& scene) {
    std::optional<std::string> text = Resources::ReadFile("scenes/" + scene + ".json");
    if (!text) return false;
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded()) return false;
    // Depth-first with a stack of its own: no recursion that a deep file could drive.
    std::vector<const nlohmann::json*> todo{&doc};
    while (!todo.empty()) {
        const nlohmann::json* j = todo.back();
        todo.pop_back();
        if (j->is_object()) {
            if (auto t = j->find("type"); t != j->end() && t->is_string() && *t == "RaceManager") return true;
            for (const auto& [key, value] : j->items())
                if (value.is_structured()) todo.push_back(&value);
        } else if (j->is_array()) {
            for (const auto& value : *j) todo.push_back(&value);
        }
    }
    return false;
}

int ApplyRaceOptions(Engine& engine, AppOptions& o) {
    RaceOptions race;
    std::string error;
    if (ParseRaceOptions(o.extra, race, error) != 0) {
        std::fprintf(stderr, "rampline: %s\n", error.c_str());
        return 2;
    }
    if (!race.any()) return 0;
    const std::string scene = App::StartSceneName(engine, o);
    if (!scene.empty() && !HoldsRaceManager(scene)) {
        std::fprintf(stderr, "rampline: the race options need a race track; scene \"%s\" has no race manager "
                             "(see --list-scenes)\n", scene.c_str());
        return 2;
    }
    if (race.raceType) Prefs::SetString(PrefKeys::RaceType.name, *race.raceType);
    if (race.laps) Prefs::SetInt(PrefKeys::Laps.name, *race.laps);
    if (race.opponents) Prefs::SetInt(PrefKeys::Opponents.name, *race.opponents);
    if (race.difficulty) Prefs::SetString(PrefKeys::AiDifficulty.name, *race.difficulty);
    // A race runs to its end (the race stops a headless run itself); the cap only guards against a race
    // that cannot end.
    if (o.headless && o.seconds < 0 && o.frames < 0) o.seconds = 3600;
    return 0;
}

[[maybe_unused]] const bool registered = [] {
    App::AddGameOption("race", "TYPE  race type: Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination, Drift");
    App::AddGameOption("laps", "N  laps of the race (1..1000)");
    App::AddGameOption("opponents", "N  AI opponents (0..99; the track's grid may hold fewer)");
    App::AddGameOption("difficulty", "NAME  AI difficulty: Easy, Medium, Hard (Custom keeps the track's)");
    App::SetBeforeRun(ApplyRaceOptions);
    return true;
}();

}  // namespace
}  // namespace Brumo
