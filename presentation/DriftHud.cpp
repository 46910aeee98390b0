/*
 * Turns drift scores and finished drifts into the strings, colours and medal that the HUD and
 * results show. The functions keep no state, so each result depends only on the arguments.
 */
#include "presentation/DriftHud.h"

#include <cstdio>

#include "presentation/RaceUI.h"
#include "race/DriftPointController.h"

namespace Brumo::DriftHud {

namespace {
std::string N0(int64_t v) { return RaceUI::FormatN0(static_cast<double>(v)); }
}  // namespace

Lines LinesFor(const DriftScore& s) {
    Lines l;
    l.total = N0(s.totalDriftPoints) + " Pts";
    // The running drift in the whole points that banking it would count.
    const int64_t current = static_cast<int64_t>(s.currentDriftPoints);
    // The cast drops the fraction: 149.9 shows as 149, and 0.9 becomes 0, which leaves this line
    // unset.
    if (current > 0) l.current = "+ " + N0(current) + " Pts";
    if (s.driftMultiplier >= 2) l.multiplier = "x " + std::to_string(s.driftMultiplier);
    return l;
}

Status StatusFor(const DriftEnded& e) {
    // A failed drift shows no points; every other outcome shows its points in green.
    if (e.how == DriftEnded::How::Failed) return {"Drift Failed!", Color{1, 0, 0, 1}};
    return {"+ " + N0(e.points), Color{0, 1, 0, 1}};
}

Results ResultsFor(const DriftScore& s, const std::string& totalRaceTime, int rank) {
    Results r;
    r.totalPoints = "Total Points : " + N0(s.totalDriftPoints);
    r.raceTime = "Time : " + totalRaceTime;
    r.bestDrift = "Best Drift : " + N0(s.bestDrift) + " pts";
    char buf[48];
    // Two decimals, so 3.456 reads 3.46.
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(s.longestDrift));
    r.longestDrift = std::string("Longest Drift : ") + buf + " s";
    // Ranks outside 1 to 3, zero included, earn no medal.
    switch (rank) {
        case 1: r.medal = Medal::Gold; break;
        case 2: r.medal = Medal::Silver; break;
        case 3: r.medal = Medal::Bronze; break;
        default: r.medal = Medal::None; break;
    }
    return r;
}

}  // namespace Brumo::DriftHud
