// Full-screen sequences over two networks: which network shows, when the sequence falls back, and how
// many rewards are paid, for every way a network can fail.
#include "tests/ads/AdsFixture.h"

using nlohmann::json;

namespace {

// One way for the networks to answer, with the shows, rewards and fallbacks that must follow from
// it.
struct Case {
    const char* name;
    json networks;      // the script's "admob" and "vidnet" sections
    bool rewarded;      // the rewarded sequence, else the interstitial one
    int admobShows;     // show calls made to each network for the sequence's format
    int vidnetShows;
    int rewards;        // rewards paid
    int fallbacks;
    int notAvailable;   // times the "no rewarded ad" notification was raised
};

// Outcome lists are used up one entry per load. Rows that must keep the primary empty list two
// failures: one for the load at start-up and one for the load the sequence makes itself. In the
// slow row the second entry takes 12 s, longer than the sequence waits, so the secondary shows and
// pays.
const Case kCases[] = {
    {"primary fills", json::object(), true, 1, 0, 1, 0, 0},
    {"primary has no fill", {{"admob", {{"rewarded", {{{"result", "nofill"}}, {{"result", "nofill"}}}}}}}, true, 0, 1, 1, 1, 0},
    {"primary ad fails to open", {{"admob", {{"rewarded", {{{"show", "fail"}}}}}}}, true, 1, 1, 1, 1, 0},
    {"primary ad cannot be shown", {{"admob", {{"rewarded", {{{"show", "refuse"}}, {{"show", "refuse"}}}}}}}, true, 0, 1, 1, 1, 0},
    {"primary closed early", {{"admob", {{"rewarded", {{{"watch", 2.0}}}}}}}, true, 1, 0, 0, 0, 0},
    {"secondary video skipped", {{"admob", {{"rewarded", {{{"result", "error"}}, {{"result", "error"}}}}}}, {"vidnet", {{"rewarded", {{{"watch", 2.0}}}}}}},
     true, 0, 1, 0, 1, 0},
    {"secondary video ends unknown", {{"admob", {{"rewarded", {{{"result", "nofill"}}, {{"result", "nofill"}}}}}}, {"vidnet", {{"rewarded", {{{"completion", "unknown"}}}}}}},
     true, 0, 1, 0, 1, 0},
    {"neither network has an ad", {{"admob", {{"rewarded", {{{"result", "nofill"}}, {{"result", "nofill"}}}}}}, {"vidnet", {{"rewarded", {{{"result", "nofill"}}}}}}},
     true, 0, 0, 0, 1, 1},
    {"primary load slower than the wait", {{"admob", {{"rewarded", {{{"result", "nofill"}}, {{"delay", 12.0}}}}}}}, true, 0, 1, 1, 1, 0},
    {"every answer twice", {{"admob", {{"init", {{"duplicate", true}}}, {"rewarded", {{{"duplicate", true}}}}}}, {"vidnet", {{"rewarded", {{{"duplicate", true}}}}}}},
     true, 1, 0, 1, 0, 0},
    {"secondary answers twice", {{"admob", {{"rewarded", {{{"result", "nofill"}}, {{"result", "nofill"}}}}}}, {"vidnet", {{"rewarded", {{{"duplicate", true}}}}}}},
     true, 0, 1, 1, 1, 0},
    {"interstitial from the primary", json::object(), false, 1, 0, 0, 0, 0},
    {"interstitial fails to open, secondary shows", {{"admob", {{"interstitial", {{{"show", "fail"}}}}}}}, false, 1, 1, 0, 1, 0},
    {"no interstitial anywhere", {{"admob", {{"interstitial", {{{"result", "nofill"}}}}}}, {"vidnet", {{"interstitial", {{{"result", "nofill"}}}}}}},
     false, 0, 0, 0, 1, 0},
};

// The two networks log different fields: admob lines name the format, while vidnet lines are told
// apart by their unit name. Searching for "ewarded" matches both "Rewarded" and "rewarded"; a
// vidnet unit without it counts as an interstitial.
int ShowsOf(const std::string& sdk, bool rewarded) {
    int n = 0;
    for (const auto& l : Sdk::LogLines()) {
        if (l.value("sdk", "") != sdk || l.value("call", "") != "Show") continue;
        if (sdk == "admob") n += l.value("format", "") == (rewarded ? "rewarded" : "interstitial") ? 1 : 0;
        else n += (l.value("unit", "").find("ewarded") != std::string::npos) == rewarded ? 1 : 0;
    }
    return n;
}

}  // namespace

class SequenceTable : public AdsTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SequenceTable, ShowsFallsBackAndPaysAsTheNetworksAnswer) {
    const Case& c = GetParam();
    json script = c.networks;
    // Added to the row's network sections after the copy, so each row shares the same consent
    // answer and the same start at 3 s, after the start-up loads have had time to answer.
    script["actions"] = {Accept(), Act(3.0, c.rewarded ? "ExecuteSequence_Rewarded" : "ExecuteSequence_Interstitial", 0)};
    Script(script);
    int notAvailable = 0;
    // The list is a static member, so it can be filled before the scene is loaded.
    Orvel::AdManager::OnRewardedAdNotAvailable.push_back([&] { ++notAvailable; });
    Load();
    // Long enough for the slowest row: a start at 3 s, the wait on a 12 s load, then the
    // secondary's video.
    Run(25);
    ASSERT_NE(ads(), nullptr);
    EXPECT_EQ(ShowsOf("admob", c.rewarded), c.admobShows);
    EXPECT_EQ(ShowsOf("vidnet", c.rewarded), c.vidnetShows);
    EXPECT_EQ(ads()->rewardsPaid(), c.rewards);
    // Checks the saved amount apart from the counter: one reward gives 250, none leaves 0.
    EXPECT_EQ(Prefs::GetInt("Currency", 0), 250 * c.rewards);
    EXPECT_EQ(engine_->report()["ads"]["fallbacks"], c.fallbacks);
    EXPECT_EQ(notAvailable, c.notAvailable);
    // A sequence still marked as running would cause later taps to be refused, so each outcome,
    // failures included, must end it.
    EXPECT_FALSE(ads()->sequenceRunning());
}

INSTANTIATE_TEST_SUITE_P(Networks, SequenceTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(AdsTest, ADoubleTapShowsOneAdAndPaysOnce) {
    // The first call runs. The second comes at the same moment and the last two while the ad is
    // still up, which makes three refusals; the interstitial is among them, so one guard covers
    // both kinds.
    Script({{"actions", {Accept(), Act(3.0, "ExecuteSequence_Rewarded", 0), Act(3.0, "ExecuteSequence_Rewarded", 0),
                         Act(5.0, "ExecuteSequence_Rewarded", 0), Act(5.0, "ExecuteSequence_Interstitial", 0)}}});
    Load();
    Run(20);
    EXPECT_EQ(Calls("admob", "Show"), 1);
    EXPECT_EQ(Calls("vidnet", "Show"), 0);
    EXPECT_EQ(ads()->rewardsPaid(), 1);
    EXPECT_EQ(ads()->sequencesRefused(), 3);
    EXPECT_EQ(Prefs::GetInt("Currency", 0), 250);
}

TEST_F(AdsTest, ASequenceNumberOutOfRangeIsLoggedAndShowsNothing) {
    // One number past the end and one below zero, so both bounds are tested.
    Script({{"actions", {Accept(), Act(3.0, "ExecuteSequence_Rewarded", 7), Act(3.0, "ExecuteSequence_Interstitial", -1)}}});
    // Must exist before the actions run, or their error lines would be missed.
    LogCapture log;
    Load();
    Run(6);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No rewarded ad sequence 7"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "No interstitial ad sequence -1"));
    EXPECT_EQ(Calls("admob", "Show") + Calls("vidnet", "Show"), 0);
    EXPECT_FALSE(ads()->sequenceRunning());
}

TEST_F(AdsTest, TheRewardIsSavedAtOnceEvenWhileTheGameIsPaused) {
    // The pause panel stops game time before the ad; the reward still arrives, and is on storage the
    // frame it is paid.
    Script({{"actions", {Accept(), Act(2.0, "timeScale", 0), Act(3.0, "ExecuteSequence_Rewarded", 0)}}});
    Load();
    // Stepping single frames, for at most 1200 (20 s), stops on the very frame that pays. A longer
    // run could let a later save hide a missing immediate one.
    for (int i = 0; i < 60 * 20 && ads()->rewardsPaid() == 0; ++i) engine_->Frame(1.0 / 60.0);
    ASSERT_EQ(ads()->rewardsPaid(), 1);
    EXPECT_FALSE(Prefs::HasPendingWrites());
    EXPECT_EQ(Prefs::GetInt("Currency", 0), 250);
}
