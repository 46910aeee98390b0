#pragma once
// The texts of a drift race's HUD and results, from the player's drift score: plain values, so the race
// HUD (RaceUI) only writes them into its labels.
#include <cstdint>
#include <string>

#include "platform/core/Math.h"

namespace Brumo {

struct DriftScore;
struct DriftEnded;

namespace DriftHud {

// The three drift lines of the race HUD.
struct Lines {
    std::string total;       // "12,500 Pts"
    std::string current;     // "+ 1,250 Pts" while a drift runs, else empty
    std::string multiplier;  // "x 2" from a multiplier of 2 on, else empty
};
Lines LinesFor(const DriftScore& s);

// The status line of a drift that ended: "+ N" in green for a banked drift (N is what was added),
// "Drift Failed!" in red.
struct Status {
    std::string text;
    Color color;
};
Status StatusFor(const DriftEnded& e);
inline constexpr float kStatusSeconds = 2;

// The drift results panel. Only an earned medal is shown: rank 1 gold, 2 silver, 3 bronze, none below.
enum class Medal { None, Gold, Silver, Bronze };
struct Results {
    std::string totalPoints;   // "Total Points : 12,500"
    std::string raceTime;      // "Time : 01:00:00"
    std::string bestDrift;     // "Best Drift : 6,000 pts"
    std::string longestDrift;  // "Longest Drift : 6.02 s"
    Medal medal = Medal::None;
};
Results ResultsFor(const DriftScore& s, const std::string& totalRaceTime, int rank);

}  // namespace DriftHud
}  // namespace Brumo
