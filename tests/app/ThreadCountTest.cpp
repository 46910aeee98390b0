// The per-racer work of a step may run on several threads: the race must end the same, byte for byte
// (but for "wall_seconds"), whatever the thread count.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/Rampline.h"

namespace {
class ThreadCount : public ScratchDirTest {
protected:
    ThreadCount() : ScratchDirTest("rl-threads-") {}
    std::string Result(const std::string& args, int threads) {
        // A data folder per thread count, so that each count's runs see the same stored progress.
        const std::string data = (dir_ / ("threads-" + std::to_string(threads))).string();
        RamplineRun r = Rampline(args + " --threads " + std::to_string(threads) + " --data-dir " + data);
        EXPECT_EQ(r.code, 0) << args;
        nlohmann::json j = LastLine(r.out);
        if (!j.is_object()) return "not JSON: " + r.out;
        j.erase("wall_seconds");
        return j.dump();
    }
};
}  // namespace

TEST_F(ThreadCount, EveryThreadCountEndsTheRaceTheSame) {
    // Twelve racers give the wheel casts three threads' worth of bodies; the 40-racer field spreads over
    // all eight. The full field of a hundred, over its start and first bends (the densest pack, where
    // the AIs' sensor rays are cast on the threads most), ends where it stood after twenty seconds.
    std::string runs[] = {
        "--scene BenchOval --race Circuit --laps 1 --opponents 39 --seed 1",
        "--scene BenchOval --race Circuit --laps 1 --opponents 99 --seed 1 --seconds 20",
    };
    std::vector<std::string> all(std::begin(runs), std::end(runs));
    for (const char* track : {"SunsetOval", "CanyonLoop", "HarbourCircuit"})
        for (const char* race : {"Circuit", "LapKnockout", "Elimination"})
            for (int seed : {1, 2})
                all.push_back(std::string("--scene ") + track + " --race " + race + " --laps 1 --opponents 11 --seed " +
                              std::to_string(seed));
    for (const std::string& run : all) {
        const std::string args = "--headless --difficulty Medium --autoplay " + run;
        const std::string one = Result(args, 1);
        ASSERT_EQ(one.find("not JSON"), std::string::npos) << one;
        EXPECT_EQ(Result(args, 2), one) << run;
        EXPECT_EQ(Result(args, 8), one) << run;
    }
}

TEST_F(ThreadCount, ACountThatIsNoWholeNumberOfThreadsIsRefused) {
    for (const char* bad : {"0", "-2", "1.5", "many", "257", ""}) {
        RamplineRun r = Rampline(std::string("--headless --frames 1 --threads ") + (*bad ? bad : "''") + DataDir());
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_TRUE(r.out.empty()) << bad;
    }
}
