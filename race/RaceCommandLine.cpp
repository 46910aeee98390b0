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
#include "platform/app/NameMatch.h"
#include "platform/core/Numbers.h"
#include "platform/data/Resources.h"
#include "platform/prefs/Prefs.h"
#include "race/DataLoader.h"
#include "race/RaceManager.h"
#include "race/RacePrefKeys.h"

namespace Brumo {

int ParseRaceOptions(const std::map<std::string, std::string>& extra, RaceOptions& out, std::string& error) {
    auto given = [&](const char* name) -> const std::string* {
        auto it = extra.find(name);
        return it == extra.end() ? nullptr : &it->second;
    };
    if (const std::string* type = given("race")) {
        const auto& names = EnumNames<RaceManager::RaceType>::names;
        const std::vector<std::string> known(names.begin(), names.end());
        std::optional<size_t> i = NameMatch::Find(known, *type);
        if (!i) {
            error = "--race must be Circuit, LapKnockout, TimeTrial, SpeedTrap, Checkpoints, Elimination or Drift, "
                    "not \"" + *type + "\"" + NameMatch::DidYouMean(known, *type);
            return 2;
        }
        out.raceType = known[*i];  // the menu's spelling, whatever case was typed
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
        static const std::vector<std::string> known{"Easy", "Medium", "Hard", "Custom"};
        std::optional<size_t> i = NameMatch::Find(known, *d);
        if (!i) {
            error = "--difficulty must be Easy, Medium, Hard or Custom, not \"" + *d + "\"" + NameMatch::DidYouMean(known, *d);
            return 2;
        }
        out.difficulty = known[*i];
    }
    if (const std::string* d = given("autopilot-level")) {
        static const std::vector<std::string> known{"Easy", "Medium", "Hard"};
        std::optional<size_t> i = NameMatch::Find(known, *d);
        if (!i) {
            error = "--autopilot-level must be Easy, Medium or Hard, not \"" + *d + "\"" + NameMatch::DidYouMean(known, *d);
            return 2;
        }
        out.autopilotLevel = static_cast<int32_t>(*i) + 1;  // the AI's difficulty values: 1 Easy .. 3 Hard
    }
    return 0;
}

int32_t AutopilotLevel() {
    RaceOptions race;
    std::string error;
    // A bad value has already stopped the run before any race starts (ApplyRaceOptions).
    if (ParseRaceOptions(App::Options().extra, race, error) != 0 || !race.autopilotLevel) return kDefaultAutopilotLevel;
    return *race.autopilotLevel;
}

namespace {

// Whether a scene file holds a race manager anywhere in its objects: an object whose "type" is
// "RaceManager" (the last "type" of an object counts, as when the file is read into a tree). Read as a
// stream of tokens, without building the tree: a track file is large and the loader reads it again.
// A file that does not parse holds none.
bool HoldsRaceManager(const std::string& scene) {
    std::optional<std::string> text = Resources::ReadFile("scenes/" + scene + ".json");
    if (!text) return false;
    using json = nlohmann::json;
    struct Finder : nlohmann::json_sax<json> {
        // One entry per open object or array: for objects, whether the value read next is a "type" and
        // whether the object's "type" so far is "RaceManager".
        struct Level {
            bool object, typeNext = false, isRaceManager = false;
        };
        std::vector<Level> open;
        bool found = false;

        // Any value: if it is the value of an object's "type" key, it decides that object's kind.
        void Value(bool raceManager) {
            if (open.empty() || !open.back().object || !open.back().typeNext) return;
            open.back().typeNext = false;
            open.back().isRaceManager = raceManager;
        }
        bool null() override { return Value(false), true; }
        bool boolean(bool) override { return Value(false), true; }
        bool number_integer(json::number_integer_t) override { return Value(false), true; }
        bool number_unsigned(json::number_unsigned_t) override { return Value(false), true; }
        bool number_float(json::number_float_t, const json::string_t&) override { return Value(false), true; }
        bool string(json::string_t& v) override { return Value(v == "RaceManager"), true; }
        bool binary(json::binary_t&) override { return Value(false), true; }
        bool start_object(std::size_t) override {
            Value(false);
            open.push_back({true});
            return true;
        }
        bool key(json::string_t& k) override {
            open.back().typeNext = k == "type";
            return true;
        }
        bool end_object() override {
            found = found || open.back().isRaceManager;
            open.pop_back();
            return true;
        }
        bool start_array(std::size_t) override {
            Value(false);
            open.push_back({false});
            return true;
        }
        bool end_array() override {
            open.pop_back();
            return true;
        }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
            return false;
        }
    } finder;
    return json::sax_parse(*text, &finder) && finder.found;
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
    if (race.raceType) Prefs::Set(PrefKeys::RaceType, *race.raceType);
    if (race.laps) Prefs::Set(PrefKeys::Laps, *race.laps);
    if (race.opponents) Prefs::Set(PrefKeys::Opponents, *race.opponents);
    if (race.difficulty) Prefs::Set(PrefKeys::AiDifficulty, *race.difficulty);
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
    App::AddGameOption("autopilot-level", "NAME  with --autoplay: the level the player's car is driven at, whatever the "
                                          "opponents' difficulty: Easy, Medium (default), Hard");
    App::SetBeforeRun(ApplyRaceOptions);
    return true;
}();

}  // namespace
}  // namespace Brumo
