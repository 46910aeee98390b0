#pragma once
// The race's part of the JSON line a headless run prints: the race type, the laps, every racer in race
// order with the position the race gave it (and the race figures, when the race keeps them), and the
// player's result; in a drift race every racer also has its banked "drift_points". The player's
// "currency" is the balance stored when the run ends, so a run that goes on after the race (back to the
// menu, a purchase in the garage) reports what the player really has.
#include <nlohmann/json_fwd.hpp>

class Engine;

namespace Brumo {

class RaceManager;

class RaceReport {
public:
    static void Write(const RaceManager& race, nlohmann::json& report);
    // Brings the player's "currency" up to the stored balance as the run ends, whichever scene it ends in.
    // Asking again in the same run changes nothing.
    static void UpdateCurrencyAtEnd(Engine& engine);
};

}  // namespace Brumo
