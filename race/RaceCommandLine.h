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
    bool any() const { return raceType || laps || opponents || difficulty; }
};

// Checks the race options among the game options of a command line (names without the dashes). Names
// match without regard to case and come out in the game's spelling. Returns 0, or 2 with `error` saying
// what is wrong (with the closest name, for a near miss); nothing is written.
int ParseRaceOptions(const std::map<std::string, std::string>& extra, RaceOptions& out, std::string& error);

}  // namespace Brumo
