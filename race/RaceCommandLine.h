#pragma once
// The race options of the command line: --race TYPE --laps N --opponents N --difficulty NAME.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Brumo {

struct RaceOptions {
    std::optional<std::string> raceType;    // a race type name, spelt as the game spells it
    std::optional<int32_t> laps;            // 1..1000
    std::optional<int32_t> opponents;       // 0..99
    std::optional<std::string> difficulty;  // Easy, Medium, Hard or Custom
    // The level the AI driver of the player's car drives at under --autoplay: 1 Easy, 2 Medium, 3 Hard. It
    // is not a race setting (nothing is stored), so it is left out of any().
    std::optional<int32_t> autopilotLevel;
    bool any() const { return raceType || laps || opponents || difficulty; }
};

// The autopilot's level when none is given: a steady driver of the middle preset, whatever the opponents'.
constexpr int32_t kDefaultAutopilotLevel = 2;

// Checks the race options among the game options of a command line (names without the dashes). Names
// match without regard to case and come out in the game's spelling. Returns 0, or 2 with `error` saying
// what is wrong (with the closest name, for a near miss); nothing is written.
int ParseRaceOptions(const std::map<std::string, std::string>& extra, RaceOptions& out, std::string& error);

// The level of the player's autopilot for this run (--autopilot-level, checked before the run starts), or
// kDefaultAutopilotLevel.
int32_t AutopilotLevel();

}  // namespace Brumo
