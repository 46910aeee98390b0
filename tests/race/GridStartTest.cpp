// A track that opens on its starting grid waits for the start button; a run nobody plays (headless or
// --autoplay) presses it itself, so the race is run to its end instead of stalling on the grid.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/Rampline.h"

namespace {

class GridStart : public ScratchDirTest {
protected:
    GridStart() : ScratchDirTest("rl-grid-") {}
};

TEST_F(GridStart, AHeadlessRunPressesTheGridsStartButtonAndRacesToTheEnd) {
    const RamplineRun run = Rampline("--headless --scene SunsetOval --race Circuit --laps 1 --opponents 1 --autoplay "
                                     "--difficulty Medium --seed 2 --seconds 200" + DataDir());
    ASSERT_EQ(run.code, 0);
    const nlohmann::json rep = LastLine(run.out);
    ASSERT_TRUE(rep.is_object());
    ASSERT_EQ(rep["racers"].size(), 2u);
    for (const nlohmann::json& r : rep["racers"]) EXPECT_TRUE(r.value("finished", false)) << r.value("name", "");
    // The run ended with the race, well before its time limit.
    EXPECT_LT(rep.value("game_seconds", 1e9), 150.0);
}

}  // namespace
