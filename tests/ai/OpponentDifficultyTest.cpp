// The AI drivers as a race shows them: on one track and seed, a Hard field laps faster than an Easy one,
// fires its nitro at the track's nitro zones far more often, and nobody is left stuck for long. Each race
// is a real headless run of the game, so the whole AI (sensors, brake zones, nitro triggers, the
// difficulty's tuning) is what is measured, not a racer the AI happens to drive in another test.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/Rampline.h"

namespace {

struct Field {
    double meanBestLap = 0;
    double nitroSeconds = 0;
    int nitroUsers = 0;
    double longestStuck = 0;
    int finished = 0;
    int racers = 0;
};

class OpponentDifficulty : public ScratchDirTest {
protected:
    OpponentDifficulty() : ScratchDirTest("rl-ai-") {}
    Field Race(const char* difficulty) {
        const RamplineRun run = Rampline(std::string("--headless --scene CanyonLoop --race Circuit --laps 2 --opponents 5 "
                                                     "--autoplay --seed 4 --difficulty ") +
                                         difficulty + DataDir() + "/" + difficulty);
        Field f;
        EXPECT_EQ(run.code, 0) << difficulty;
        const nlohmann::json rep = LastLine(run.out);
        if (!rep.is_object() || !rep.contains("racers")) {
            ADD_FAILURE() << difficulty << ": no race report";
            return f;
        }
        for (const nlohmann::json& r : rep["racers"]) {
            ++f.racers;
            if (r.value("finished", false)) ++f.finished;
            f.meanBestLap += r.value("best_lap", 0.0);
            const double nitro = r.value("nitro_seconds", -1.0);
            EXPECT_GE(nitro, 0.0) << "every racer reports its nitro";
            if (nitro > 0) ++f.nitroUsers;
            f.nitroSeconds += nitro;
            f.longestStuck = std::max(f.longestStuck, r.value("stuck_longest", 0.0));
        }
        if (f.racers) f.meanBestLap /= f.racers;
        return f;
    }
};

TEST_F(OpponentDifficulty, HardLapsFasterUsesMoreNitroAndNobodyStaysStuck) {
    const Field easy = Race("Easy");
    const Field hard = Race("Hard");
    for (const Field* f : {&easy, &hard}) {
        EXPECT_EQ(f->racers, 6);
        EXPECT_EQ(f->finished, f->racers) << "every racer finishes";
        // A racer pinned against a barrier backs out or is respawned well before this.
        EXPECT_LT(f->longestStuck, 8.0);
    }
    // Hard's lap, the field's mean best, is seconds quicker than Easy's (about 5 s on this track).
    EXPECT_LT(hard.meanBestLap, easy.meanBestLap - 2.0);
    // Hard fires at most zones, Easy at few: several times the seconds, and every Hard racer uses it.
    EXPECT_GT(hard.nitroSeconds, 2.0 * easy.nitroSeconds);
    EXPECT_EQ(hard.nitroUsers, hard.racers);
    EXPECT_GT(easy.nitroSeconds, 0.0) << "even Easy's small chance fires somewhere in two laps";
}

}  // namespace
