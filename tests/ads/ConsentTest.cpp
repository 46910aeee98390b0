// Consent first: which answers start the networks, what the adapters and requests are told, and that
// nothing reaches a network before consent is settled and the privacy panel answered.
#include "ads/AdPrefKeys.h"
#include "ads/GDPRScript.h"
#include "platform/sdk/Consent.h"
#include "tests/ads/AdsFixture.h"

using nlohmann::json;

namespace {

// Drives the AdsDemo scene with scripted consent and privacy answers and reads the SDK log to see
// what reached the networks. A table row fixes the answers and the outcome: whether ads run and,
// if so, whether they are personalised. Two further tests cover what the panel's buttons store and
// how a later engine on the same store picks the answers up.
struct Case {
    const char* name;
    json consent;
    const char* privacy;  // "accept", "reject" or "" (never answered)
    bool adsRun;
    bool personalised;
};

// The two answers do different work. Ads run once consent has a result and the panel an answer,
// even a refusal; personalised ads need both to be favourable. Form declined with the panel
// accepted therefore gives true, false, while a dismissed form gives false, false.
const Case kCases[] = {
    {"form accepted, panel accepted", {{"region", "eea"}, {"form", "accept"}}, "accept", true, true},
    {"form declined", {{"region", "eea"}, {"form", "decline"}}, "accept", true, false},
    {"panel rejected", {{"region", "eea"}, {"form", "accept"}}, "reject", true, false},
    {"form dismissed", {{"region", "eea"}, {"form", "dismiss"}}, "accept", false, false},
    {"form fails to load", {{"region", "eea"}, {"form", "error"}}, "accept", false, false},
    {"update fails", {{"region", "eea"}, {"updateError", "network unreachable"}}, "accept", false, false},
    {"not required, panel unanswered", {{"region", "other"}}, "", false, false},
    {"not required, panel accepted", {{"region", "other"}}, "accept", true, true},
};

// The first matching line wins. The rows with closed gates expect an empty result, since no
// settings may be logged for the adapter there.
std::string AdapterSettings(const std::string& adapter) {
    for (const auto& l : Sdk::LogLines())
        if (l.value("call", "") == "SetAdapterPrivacy" && l.value("adapter", "") == adapter) return l.value("settings", "");
    return "";
}

}  // namespace

// AdsTest already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class ConsentTable : public AdsTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ConsentTable, NetworksStartOnlyOnSettledConsentAndAnAnsweredPanel) {
    const Case& c = GetParam();
    json actions = {Act(2.0, "ShowBanner"), Act(3.0, "ExecuteSequence_Rewarded", 0), Act(4.0, "RequestInterstitial"),
                    Act(4.0, "ShowNativeAdvance_Small")};
    if (*c.privacy) actions.push_back(Act(1.0, "privacy", c.privacy));
    Script({{"consent", c.consent}, {"actions", actions}});
    Load();
    Run(14);
    EXPECT_EQ(ads()->CanRequestAds(), c.adsRun);
    if (!c.adsRun) {
        EXPECT_EQ(Requests(), 0);
        EXPECT_EQ(AdapterSettings("AppLovin"), "");
        return;
    }
    // The first request comes after consent settled and after the panel was answered.
    const auto& lines = Sdk::LogLines();
    // The size of the log stands for not found. It is past the last index, so a missing settlement
    // or answer fails the comparisons below.
    size_t firstRequest = lines.size(), settled = lines.size(), answered = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        if (firstRequest == lines.size() && IsRequest(l)) firstRequest = i;
        if (l.value("sdk", "") == "consent" && l.contains("callback") && settled == lines.size()) settled = i;
        if (l.value("sdk", "") == "script" && l.value("call", "") == "privacy") answered = i;
    }
    ASSERT_LT(firstRequest, lines.size());
    EXPECT_LT(settled, firstRequest);
    EXPECT_LT(answered, firstRequest);
    EXPECT_EQ(ads()->PersonalisedAdsAllowed(), c.personalised);
    EXPECT_EQ(AdapterSettings("AppLovin"), c.personalised ? "hasUserConsent=true, isAgeRestrictedUser=false, doNotSell=false"
                                                          : "hasUserConsent=false, isAgeRestrictedUser=false, doNotSell=true");
    for (const auto& l : lines)
        if (l.contains("npa")) {
            // The flag is the inverse of the choice: a rejected panel must give npa true.
            EXPECT_EQ(l["npa"], !c.personalised) << l.dump();
        }
}

INSTANTIATE_TEST_SUITE_P(Answers, ConsentTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    // Test names may hold only letters, digits and underscores, so the comma and the spaces in
    // "form accepted, panel accepted" each become an underscore.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(AdsTest, BothPrivacyAnswersAreOnStorageAtOnce) {
    for (const char* answer : {"accept", "reject"}) {
        SCOPED_TRACE(answer);
        // Clears the previous answer and flushes, so that the pending-writes check below sees what
        // this button press did.
        Prefs::DeleteAll();
        Prefs::Flush();
        NewEngine();
        Script({{"actions", json::array()}});
        Load();
        Run(0.5);
        auto* panel = FindObjectOfType<Orvel::GDPRScript>();
        ASSERT_NE(panel, nullptr);
        if (std::string(answer) == "accept") panel->AcceptGdprButton();
        else panel->RejectGdprButton();
        // No frame runs between the press and this check, so the button handler itself must get
        // the answer to storage.
        EXPECT_FALSE(Prefs::HasPendingWrites());
        EXPECT_EQ(Prefs::Get(PrefKeys::Privacy), 1);
        EXPECT_EQ(Prefs::Get(PrefKeys::AdmobGdpr), std::string(answer) == "accept" ? 1 : 0);
        EXPECT_EQ(Prefs::Get(PrefKeys::GdprPenal), std::string(answer) == "accept" ? 0 : 1);
        // Either answer leaves the panel for the loading panel.
        EXPECT_FALSE(panel->PrivacyPanel->activeSelf());
        EXPECT_TRUE(panel->LoadingPanel->activeSelf());
    }
}

TEST_F(AdsTest, ALaterRunKeepsTheAnswersAndAsksForNothingAgain) {
    Script({{"consent", {{"region", "eea"}, {"form", "accept"}}}, {"actions", {Accept()}}});
    Load();
    Run(3);
    ASSERT_TRUE(ads()->CanRequestAds());
    EXPECT_EQ(Count("consent", "callback", "FormDismissed"), 1);

    // The next run: the consent SDK remembers, the panel is skipped, and the networks start without
    // the player answering anything.
    NewEngine();
    // Empties the log as well, so the count below covers this run alone.
    Sdk::Reset();
    // If the form were shown now it would be dismissed, an outcome that keeps ads off in the table
    // above. Ads running anyway shows that the earlier acceptance was used.
    Script({{"consent", {{"region", "eea"}, {"form", "dismiss"}}}, {"actions", json::array()}});
    Load();
    auto* panel = FindObjectOfType<Orvel::GDPRScript>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->PrivacyPanel->activeSelf());
    EXPECT_TRUE(panel->LoadingPanel->activeSelf());
    Run(3);
    EXPECT_TRUE(ads()->CanRequestAds());
    EXPECT_EQ(Count("consent", "callback", "FormDismissed"), 0);
    EXPECT_EQ(Sdk::ConsentInformation::status(), Sdk::ConsentStatus::Obtained);
}
