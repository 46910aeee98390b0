/*
 * Keeps one factory per race type in a table that the rules files fill during static
 * initialisation, makes a race's rules object from it, and holds the default test for when a
 * headless run may stop.
 */
#include "race/rules/RaceRules.h"

#include <array>

#include "platform/core/Log.h"
#include "race/Statistics.h"

namespace Brumo {

namespace {
constexpr size_t kMaxTypes = 16;
std::array<rules_detail::Factory, kMaxTypes>& Table() {
    // Built on first use, so a Register call from another file's static initialiser finds it ready
    // whatever order the files initialise in. Slots that nobody filled stay null.
    static std::array<rules_detail::Factory, kMaxTypes> table{};
    return table;
}
}  // namespace

bool rules_detail::Register(RaceManager::RaceType type, Factory make) {
    auto i = static_cast<size_t>(type);
    if (i < kMaxTypes) Table()[i] = make;
    return true;
}

std::unique_ptr<RaceRules> RaceRules::Make(RaceManager::RaceType type) {
    auto i = static_cast<size_t>(type);
    if (i < kMaxTypes && Table()[i]) return Table()[i]();
    Log::Error("Race type {} is unknown; the race runs as a circuit", static_cast<int>(type));
    return Table()[static_cast<size_t>(RaceManager::RaceType::Circuit)]();
}

bool RaceRules::HeadlessRunOver(const RaceManager& rm) const {
    using RaceState = RaceManager::RaceState;
    if (!rm.raceStarted()) return false;
    if (rm._raceState != RaceState::Complete && rm._raceState != RaceState::KnockedOut) return false;
    thread_local std::vector<Statistics*> racers;  // asked every frame once the race is over: kept for its room
    Engine::current()->FindObjectsOfType(racers);
    for (Statistics* s : racers)
        if (!s->finishedRace && !s->knockedOut) return false;
    return true;
}

}  // namespace Brumo
