#pragma once
// The race options of the command line: --race TYPE --laps N --opponents N --difficulty NAME.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Brumo {

struct RaceOptions {
    std::optional<std::string> raceType;    // a race type name
    std::optional<int32_t> laps;            // 1..1000
    std::optional<int32_t> opponents;       // 0..99
    std::optional<std::string> difficulty;  // Easy, Medium, Hard or Custom
    bool any() const { return raceType || laps || opponents || difficulty; }
};

// Checks the race options among the game options of a command line (names without the dashes). Returns
// 0, or 2 with `error` saying what is wrong; nothing is written.
int ParseRaceOptions(const std::map<std::string, std::string>& extra, RaceOptions& out, std::string& error);

}  // namespace Brumo
