// A drift race with the real binary: the autopilot's slides score, the player is placed by the medal tier
// of its points (the shipped thresholds: 10,000 gold, 5,000 silver, 1,000 bronze) and paid by it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Rampline.h"

namespace {

class HeadlessDrift : public ScratchDirTest {
protected:
    HeadlessDrift() : ScratchDirTest("rl-drift-cli-") {}
    nlohmann::json Race(const std::string& args) {
        std::filesystem::remove_all(dir_);
        RamplineRun r = Rampline("--headless --autoplay" + DataDir() + " --race Drift --laps 2 --difficulty Medium " + args);
        EXPECT_EQ(r.code, 0);
        nlohmann::json j = LastLine(r.out);
        EXPECT_TRUE(j.is_object()) << r.out;
        return j;
    }
};

int Tier(long long points) { return points >= 10000 ? 1 : points >= 5000 ? 2 : points >= 1000 ? 3 : 4; }

}  // namespace

TEST_F(HeadlessDrift, ScoresRanksByThePointsAndPaysByTheMedal) {
    nlohmann::json base;
    for (const char* run : {"--scene SunsetOval --seed 2", "--scene CanyonLoop --seed 1", "--scene SunsetOval --seed 1"}) {
        SCOPED_TRACE(run);
        nlohmann::json j = Race(run);
        if (!j.is_object()) continue;
        ASSERT_EQ(j["racers"].size(), 1u);
        const nlohmann::json& p = j["racers"][0];
        ASSERT_TRUE(p.contains("drift_points"));
        const long long points = p["drift_points"].get<long long>();
        EXPECT_GE(points, 0);
        EXPECT_TRUE(p["finished"].get<bool>());
        EXPECT_EQ(p["position"].get<int>(), Tier(points));
        // A medal clears the track (the first career tracks pay the top three).
        EXPECT_EQ(j["player"]["mission_passed"].get<bool>(), Tier(points) <= 3);
        if (base.is_null()) base = j;
    }
    // The first run scores a bronze: the drift race can be won.
    ASSERT_TRUE(base.is_object());
    EXPECT_GE(base["racers"][0]["drift_points"].get<long long>(), 1000);
    EXPECT_GT(base["player"]["reward"].get<int>(), 0);
}

TEST_F(HeadlessDrift, OtherRacesHaveNoDriftPoints) {
    std::filesystem::remove_all(dir_);
    RamplineRun r = Rampline("--headless --autoplay" + DataDir() + " --scene SunsetOval --race Circuit --laps 1 --opponents 1 --seed 1");
    ASSERT_EQ(r.code, 0);
    const nlohmann::json j = LastLine(r.out);
    ASSERT_TRUE(j.is_object());
    for (const auto& racer : j["racers"]) EXPECT_FALSE(racer.contains("drift_points"));
}
