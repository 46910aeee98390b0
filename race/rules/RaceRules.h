#pragma once
// The rules of one race type, in one small object: how the race is configured, how racers are ranked,
// what their clocks do, when they are knocked out and when the race is over. The race manager, the
// racers' statistics and the rank manager ask the rules of the race being run instead of testing the
// type. Each type lives in a file of its own in this folder and registers a factory with
// RL_RACE_RULES(type, Class); adding a type is one new file and its enumeration value.
//
// Every race makes its own rules object (RaceRules::Make), and what changes during a race and belongs to
// its type (the elimination clock, the racers still in an elimination) lives on that object. The rules
// never write the race manager's fields: they read them and ask the manager to act (KnockoutRacer, ...).
#include <memory>

#include "race/Checkpoint.h"
#include "race/RaceEvents.h"
#include "race/RaceManager.h"

namespace Brumo {

class Statistics;

class RaceRules {
public:
    virtual ~RaceRules() = default;

    // A new rules object for one race of this type; an unknown type (a stored integer out of range) gets
    // the circuit's, with an error line.
    static std::unique_ptr<RaceRules> Make(RaceManager::RaceType type);

    // Before the first frame: the type's configuration (timer direction, racers, laps, replay, grid). The
    // rules also start their own clocks from it.
    virtual void Configure(RaceManager::RaceSetup&) {}
    // Once the racers are fitted onto the grid: what depends on the racers who really start.
    virtual void FitToGrid(RaceManager::RaceSetup&) const {}
    // The player starts at the time-trial start point instead of a grid slot, and without a countdown.
    virtual bool FlyingStart() const { return false; }
    // What the race type adds to the player's racer as it is built, before its spawn is announced.
    virtual void FitPlayer(GameObject&) const {}

    // A racer's lap clock at the start of its race.
    virtual float StartingLapClock(const RaceManager&) const { return 0; }
    // Completed laps never finish a racer's race.
    virtual bool EndlessLaps() const { return false; }
    // Whether checkpoints of this type count in this race.
    virtual bool Counts(Checkpoint::CheckpointType) const { return false; }
    // A counting-down lap clock reached zero.
    virtual void LapClockRanOut(RaceManager&, Statistics&) {}
    // After a racer's lap was booked (and its finish, when that was its last lap).
    virtual void LapCompleted(RaceManager&, Statistics&) {}

    // Ranking of the racers still running: by their speed-trap score instead of their completion; a
    // speed-trap race also does not put finished racers first.
    virtual bool RanksBySpeedTrap() const { return false; }
    // The position a ranking slot (from 0) stands for; the drift race ranks by its medal tier.
    virtual int PositionForSlot(int slot, const RaceManager&) const { return slot + 1; }

    // At "GO!", for every racer.
    virtual void RacerStarted(RaceManager&, Statistics&) {}
    // Every frame while the race runs.
    virtual void Tick(RaceManager&, float) {}
    // How a knock-out is called in this race.
    virtual RacerKnockedOut::Why KnockOutReason() const { return RacerKnockedOut::Why::TimedOut; }
    // Seconds until the next elimination, for the HUD; 0 in a race that eliminates nobody on a clock.
    virtual float EliminationCountdown() const { return 0; }

    // A headless run of this race may stop: by default once the player's race is over (results reached,
    // or knocked out) and every racer finished or is out.
    virtual bool HeadlessRunOver(const RaceManager& rm) const;
};

namespace rules_detail {
using Factory = std::unique_ptr<RaceRules> (*)();
bool Register(RaceManager::RaceType type, Factory make);
template <class T> std::unique_ptr<RaceRules> MakeRules() { return std::make_unique<T>(); }
}  // namespace rules_detail

#define RL_RACE_RULES(TYPE, CLASS)                                         \
    namespace {                                                            \
    [[maybe_unused]] const bool RL_CONCAT(rules_registered_, __LINE__) =   \
        ::Brumo::rules_detail::Register(TYPE, &::Brumo::rules_detail::MakeRules<CLASS>); \
    }

}  // namespace Brumo
