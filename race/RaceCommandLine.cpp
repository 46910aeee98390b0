// The race options of the command line: --race TYPE --laps N --opponents N --difficulty NAME. They write
// the preference keys the menu's Play writes, so the track scene that loads next reads them exactly as it
// reads a race started from the menu.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/prefs/PrefKeys.h"
#include "platform/app/App.h"
#include "platform/data/Resources.h"
#include "platform/prefs/Prefs.h"
#include "race/DataLoader.h"

namespace Brumo {
namespace {

bool ParseCount(const std::string& text, int lo, int hi, int& out) {
    try {
        size_t n = 0;
        long v = std::stol(text, &n);
        if (n != text.size() || v < lo || v > hi) return false;
        out = static_cast<int>(v);
        return true;
    } catch (...) {
        return false;
    }
}

// Whether a scene file holds a race manager anywhere in its objects.
bool HoldsRaceManager(const std::string& scene) {
    std::optional<std::string> text = Resources::ReadFile("scenes/" + scene + ".json");
    if (!text) return false;
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded()) return false;
    // Breadth-first over the objects and their children: no recursion that a deep file could drive.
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
    auto given = [&](const char* name) { return o.extra.count(name) != 0; };
    if (!given("race") && !given("laps") && !given("opponents") && !given("difficulty")) return 0;

    const std::string scene = App::StartSceneName(engine, o);
    if (!scene.empty() && !HoldsRaceManager(scene)) {
        std::fprintf(stderr, "rampline: the race options need a race track; scene \"%s\" has no race manager "
                             "(see --list-scenes)\n", scene.c_str());
        return 2;
    }

    if (given("race")) {
        const std::string& type = o.extra["race"];
        if (!DataLoader::RaceTypeFromName(type)) {
            std::fprintf(stderr,
                         "rampline: --race must be Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, "
                         "Elimination or Drift, not \"%s\"\n", type.c_str());
            return 2;
        }
        Prefs::SetString(PrefKeys::RaceType.name, type);
    }
    if (given("laps")) {
        int laps = 0;
        if (!ParseCount(o.extra["laps"], 1, 1000, laps)) {
            std::fprintf(stderr, "rampline: --laps needs a whole number from 1 to 1000, not \"%s\"\n", o.extra["laps"].c_str());
            return 2;
        }
        Prefs::SetInt(PrefKeys::Laps.name, laps);
    }
    if (given("opponents")) {
        int opponents = 0;
        if (!ParseCount(o.extra["opponents"], 0, 99, opponents)) {
            std::fprintf(stderr, "rampline: --opponents needs a whole number from 0 to 99, not \"%s\"\n",
                         o.extra["opponents"].c_str());
            return 2;
        }
        Prefs::SetInt(PrefKeys::Opponents.name, opponents);
    }
    if (given("difficulty")) {
        const std::string& d = o.extra["difficulty"];
        if (d != "Custom" && !DataLoader::DifficultyFromName(d)) {
            std::fprintf(stderr, "rampline: --difficulty must be Easy, Medium, Hard or Custom, not \"%s\"\n", d.c_str());
            return 2;
        }
        Prefs::SetString(PrefKeys::AiDifficulty.name, d);
    }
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
