// The start gantry's lights count the race down: dark, then one more red light a second, then all green.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/MeshRenderer.h"
#include "presentation/StartLights.h"
#include "race/RaceManager.h"
#include "tests/support/ShippedRaceFixture.h"

using Brumo::StartLights;

namespace {

TEST(StartLightsRule, EachNumberLightsOneMoreWithinTheLightsThereAre) {
    struct Case {
        int from, number, lights, red;
    };
    const Case cases[] = {
        {3, 3, 3, 1}, {3, 2, 3, 2}, {3, 1, 3, 3},  // the default countdown on three lights
        {5, 5, 3, 1}, {5, 3, 3, 3}, {5, 1, 3, 3},  // a longer countdown never lights more than there are
        {3, 4, 3, 0},                              // a number above the start lights nothing
        {3, 1, 0, 0},                              // a gantry without lights
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartLights::RedLights(c.from, c.number, c.lights), c.red)
            << "from " << c.from << ", number " << c.number << ", " << c.lights << " lights";
}

using StartLightsOnTrack = ShippedRaceFixture;

// What the gantry shows: 'o' for a dark light, 'R' red, 'G' green, left to right.
std::string Shown(const StartLights& lights) {
    std::string out;
    for (const Ref<MeshRenderer>& r : lights.lights) {
        if (!r) {
            out += '?';
            continue;
        }
        const Material& m = r->GetMaterial();
        out += m.color == lights.greenColor ? 'G' : m.color == lights.redColor ? 'R' : m.color == lights.offColor ? 'o' : '?';
    }
    return out;
}

TEST_F(StartLightsOnTrack, TheGantryCountsDownWithTheRaceAndTurnsGreenAtGo) {
    Prefs::SetString("RaceType", "Circuit");
    Prefs::SetInt("Opponents", 1);
    Prefs::SetInt("Laps", 1);
    ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("SunsetOval")));
    auto* lights = engine_->FindObjectOfType<StartLights>();
    ASSERT_NE(lights, nullptr);
    ASSERT_EQ(lights->lights.size(), 3u);
    auto* rm = Brumo::RaceManager::instance.get();
    ASSERT_NE(rm, nullptr);

    // Every change of the gantry, with the game time it happened at and whether the race was released.
    struct Step {
        std::string shown;
        double at;
        bool started;
    };
    std::vector<Step> steps;
    for (int frame = 0; frame < 60 * 15; ++frame) {
        engine_->Frame(1.0 / 60.0);
        const std::string now = Shown(*lights);
        if (steps.empty() || steps.back().shown != now) steps.push_back({now, engine_->time(), rm->raceStarted()});
    }
    ASSERT_EQ(steps.size(), 5u);
    const char* expected[] = {"ooo", "Roo", "RRo", "RRR", "GGG"};
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].shown, expected[i]) << i;
    // One light a second, and green together with the release, never before it.
    for (size_t i = 2; i < steps.size(); ++i) EXPECT_NEAR(steps[i].at - steps[i - 1].at, 1.0, 0.05) << i;
    for (size_t i = 0; i + 1 < steps.size(); ++i) EXPECT_FALSE(steps[i].started) << i;
    EXPECT_TRUE(steps.back().started);
}

}  // namespace
