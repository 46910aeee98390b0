/*
 * Sorts a finished lap against the ghost's best and holds the hook that fits a recorder.
 */
#include "race/LapGhost.h"

namespace Brumo {

namespace {
LapGhost::Fitter& TheFitter() {
    // Initialized on first use, so SetFitter can run from another file's static initializer.
    static LapGhost::Fitter fitter = nullptr;
    return fitter;
}
}  // namespace

GhostHandOver GhostHandOverFor(float lapTime, float bestTime) {
    if (!(bestTime > 0)) return GhostHandOver::FirstLap;
    if (lapTime < bestTime) return GhostHandOver::FasterLap;
    return GhostHandOver::SlowerLap;
}

bool LapGhost::SetFitter(Fitter fit) {
    TheFitter() = fit;
    return true;
}

void LapGhost::FitTo(GameObject& player) {
    if (Fitter fit = TheFitter()) fit(player);
}

}  // namespace Brumo
