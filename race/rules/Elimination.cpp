// An elimination race: every `eliminationTime` seconds the last racer leaves, until one is left, who wins.
#include <vector>

#include "platform/core/Engine.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"

namespace Brumo {

class EliminationRules : public RaceRules {
public:
    void Configure(RaceManager::RaceSetup& s) override {
        if (s.totalRacers <= 1) s.totalRacers = 2;
        counter_ = s.eliminationTime;
        s.timerType = RaceManager::TimerType::CountDown;
    }
    float StartingLapClock(const RaceManager& rm) const override { return rm.eliminationTime; }
    void RacerStarted(RaceManager&, Statistics& racer) override { stillIn_.emplace_back(&racer); }

    void Tick(RaceManager& rm, float dt) override {
        if (rm._raceState == RaceManager::RaceState::Complete) return;
        counter_ -= dt;
        if (counter_ > 0) return;
        counter_ = rm.eliminationTime;
        RankManager* rk = RankManager::instance.get();
        if (rk && rk->currentRacers > 1) rm.KnockoutRacer(rm.GetLastPlace());
        FinishTheLastOneLeft();
    }
    RacerKnockedOut::Why KnockOutReason() const override { return RacerKnockedOut::Why::Eliminated; }
    float EliminationCountdown() const override { return counter_; }

private:
    // Drops the racers who are out; once a single racer is left, that racer wins. For the player that ends
    // the race; an opponent who outlasts a knocked-out player finishes too, so that the race has a winner.
    void FinishTheLastOneLeft() {
        for (size_t k = 0; k < stillIn_.size();) {
            Statistics* s = stillIn_[k].get();
            if (!s || s->knockedOut) {
                stillIn_.erase(stillIn_.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                ++k;
            }
            if (stillIn_.size() == 1) {
                if (Statistics* last = stillIn_[0].get()) last->FinishRace();
                return;
            }
        }
    }

    float counter_ = 0;                    // seconds to the next elimination
    std::vector<Ref<Statistics>> stillIn_;  // the racers who started, less those found out
};

RL_RACE_RULES(RaceManager::RaceType::Elimination, EliminationRules)

}  // namespace Brumo
