// Names typed on the command line: scenes, race types and difficulties match in any letter case, and a
// near miss is answered with the name it was probably meant to be.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/app/NameMatch.h"
#include "race/RaceCommandLine.h"
#include "tests/support/Rampline.h"

namespace {

const std::vector<std::string> kScenes{"Splash", "CarMenu", "SunsetOval", "CanyonLoop", "HarbourCircuit", "MegaRamp",
                                       "freeMode"};

TEST(NameMatch, FindsAKnownNameInAnyCaseAndPrefersTheExactOne) {
    struct Case {
        const char* given;
        int index;  // -1: none
    } cases[] = {
        {"SunsetOval", 2}, {"sunsetoval", 2}, {"SUNSETOVAL", 2}, {"FreeMode", 6}, {"megaramp", 5},
        {"Sunset", -1},      // a prefix is not a name
        {"SunsetOval ", -1}, // nor one with a space after it
        {"", -1},
    };
    for (const Case& c : cases) {
        std::optional<size_t> i = NameMatch::Find(kScenes, c.given);
        EXPECT_EQ(i ? static_cast<int>(*i) : -1, c.index) << c.given;
    }
    // Two names that differ only in case: each spelling finds its own.
    const std::vector<std::string> twins{"demo", "Demo"};
    EXPECT_EQ(NameMatch::Find(twins, "Demo"), 1u);
    EXPECT_EQ(NameMatch::Find(twins, "demo"), 0u);
    EXPECT_EQ(NameMatch::Find(twins, "DEMO"), 0u);
}

TEST(NameMatch, OffersTheClosestNameOnlyForASlip) {
    struct Case {
        const char* given;
        const char* offered;  // "" for none
    } cases[] = {
        {"SunsetOvl", "SunsetOval"},        // a letter left out
        {"SunsteOval", "SunsetOval"},       // two letters swapped
        {"harbourcircit", "HarbourCircuit"},
        {"CanyonLoops", "CanyonLoop"},      // one too many
        {"MegaRampp", "MegaRamp"},
        {"Splsh", "Splash"},
        {"Nowhere", ""},                    // nothing near it
        {"Oval", ""},                       // a part of a name is not a slip
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NameMatch::Closest(kScenes, c.given), c.offered) << c.given;
    // Equally close to two names: neither is offered.
    EXPECT_EQ(NameMatch::Closest({"Easy", "East"}, "Eas"), "");
    EXPECT_EQ(NameMatch::DidYouMean(kScenes, "SunsetOvl"), " (did you mean \"SunsetOval\"?)");
    EXPECT_EQ(NameMatch::DidYouMean(kScenes, "Nowhere"), "");
}

TEST(NameMatch, CountsEditsWithoutRegardToCase) {
    EXPECT_EQ(NameMatch::Distance("Circuit", "circuit"), 0u);
    EXPECT_EQ(NameMatch::Distance("Drift", "Dirft"), 1u);  // a swap is one edit
    EXPECT_EQ(NameMatch::Distance("Drift", "Drifts"), 1u);
    EXPECT_EQ(NameMatch::Distance("Drift", "Rift"), 1u);
    EXPECT_EQ(NameMatch::Distance("Hard", "Easy"), 3u);  // the "a" stays
    EXPECT_EQ(NameMatch::Distance("", "Easy"), 4u);
    EXPECT_EQ(NameMatch::Distance("Easy", ""), 4u);
}

TEST(SceneNames, TheBuildListMatchesWithoutCaseAndIndicesStillWork) {
    EXPECT_EQ(App::SceneIndex(kScenes, "harbourcircuit"), 4);
    EXPECT_EQ(App::SceneIndex(kScenes, "HarbourCircuit"), 4);
    EXPECT_EQ(App::SceneIndex(kScenes, "3"), 3);
    EXPECT_EQ(App::SceneIndex(kScenes, "HarbourCircit"), -1);  // a near miss names no scene
}

TEST(RaceNames, RaceTypeAndDifficultyMatchWithoutCaseAndComeOutInTheGamesSpelling) {
    Brumo::RaceOptions o;
    std::string error;
    ASSERT_EQ(Brumo::ParseRaceOptions({{"race", "lapknockout"}, {"difficulty", "HARD"}}, o, error), 0) << error;
    EXPECT_EQ(o.raceType, "LapKnockout");
    EXPECT_EQ(o.difficulty, "Hard");
    ASSERT_EQ(Brumo::ParseRaceOptions({{"difficulty", "custom"}}, o, error), 0) << error;
    EXPECT_EQ(o.difficulty, "Custom");
    // The autopilot's level is one of the AI's presets, as the AI numbers them (1 Easy .. 3 Hard).
    const std::pair<const char*, int32_t> levels[] = {{"easy", 1}, {"Medium", 2}, {"HARD", 3}};
    for (const auto& [name, level] : levels) {
        Brumo::RaceOptions l;
        ASSERT_EQ(Brumo::ParseRaceOptions({{"autopilot-level", name}}, l, error), 0) << error;
        EXPECT_EQ(l.autopilotLevel, level) << name;
        EXPECT_FALSE(l.any()) << "the autopilot's level is no race setting";
    }

    struct Bad {
        const char* option;
        const char* value;
        const char* hint;  // "" for none
    } bad[] = {
        {"race", "Checkpoint", "did you mean \"Checkpoints\"?"},
        {"race", "speedtarp", "did you mean \"SpeedTrap\"?"},
        {"race", "Rally", ""},
        {"difficulty", "Meduim", "did you mean \"Medium\"?"},
        {"difficulty", "Impossible", ""},
        {"autopilot-level", "Hadr", "did you mean \"Hard\"?"},
        // Custom leaves an AI its own settings: no level for a driver that stands for the player.
        {"autopilot-level", "Custom", ""},
    };
    for (const Bad& b : bad) {
        Brumo::RaceOptions out;
        error.clear();
        EXPECT_EQ(Brumo::ParseRaceOptions({{b.option, b.value}}, out, error), 2) << b.value;
        EXPECT_NE(error.find(std::string("\"") + b.value + "\""), std::string::npos) << error;
        if (*b.hint) EXPECT_NE(error.find(b.hint), std::string::npos) << error;
        else EXPECT_EQ(error.find("did you mean"), std::string::npos) << error;
        EXPECT_FALSE(out.raceType || out.difficulty || out.autopilotLevel) << b.value;
    }
}

class NamesOnTheCommandLine : public ScratchDirTest {
protected:
    NamesOnTheCommandLine() : ScratchDirTest("rl-names-") {}
};

// The real binary: a lower-case scene name runs that scene, reported in its own spelling; a race in lower
// case writes the menu's spelling to the store the track reads.
TEST_F(NamesOnTheCommandLine, ALowerCaseSceneAndRaceRunAsTheirOwnNames) {
    RamplineRun run = Rampline("--headless --scene sunsetoval --race circuit --laps 1 --opponents 0 --difficulty easy "
                               "--autoplay --frames 30" + DataDir());
    ASSERT_EQ(run.code, 0) << run.out;
    nlohmann::json j = LastLine(run.out);
    EXPECT_EQ(j["scene"], "SunsetOval");
    EXPECT_EQ(j["race_type"], "Circuit");
    EXPECT_EQ(Rampline("prefs get RaceType" + DataDir()).out, "Circuit\n");
    EXPECT_EQ(Rampline("prefs get AiDifficulty" + DataDir()).out, "Easy\n");
}

// No display: the screenshot cannot be taken, so the run is refused (exit 2) and writes nothing, rather
// than running headless and exiting 0 as if the picture were there.
TEST_F(NamesOnTheCommandLine, AScreenshotWithoutADisplayIsRefused) {
    const std::string shot = ::testing::TempDir() + "rl-no-display-" + std::to_string(::getpid()) + ".png";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(RAMPLINE_BINARY) + " --scene Demo --screenshot " +
                            shot + " --at 1" + DataDir() + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_FALSE(std::filesystem::exists(shot));
}

}  // namespace
