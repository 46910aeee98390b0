// The ad layer in the game's own flow, not in its test scene: headless runs as Android from the splash,
// where the privacy question is answered with a click, through the menu (its rewarded button, its exit
// dialog) and into a race. The SDK log proves that no network is started or asked for an ad before the
// consent SDK has settled consent in this run and the privacy panel has been answered.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/AdPrefKeys.h"
#include "tests/ads/AdRunSupport.h"
#include "tests/support/Rampline.h"

using nlohmann::json;

namespace {

struct Flow {
    const char* name;
    const char* script;  // network outcomes from tools/ad-scripts ("" = the networks answer as usual)
    const char* clicks;
    int seconds;
    bool gateOpen;        // consent settled and the panel answered
    bool personalised;    // the requests ask for personalised ads
    int rewards;          // rewards paid, and currency gained with 250 each
    int fullScreenShown;  // full-screen ads opened
    int fallbacks;
    const char* scene;    // where the run ends
};

// Splash: the answer at 1 s, the menu at 13 s. Menu: the rewarded button under the currency, the exit
// dialog's "stay". Race: garage, track panel, race at 22 s (the race asks for its interstitial at its start).
constexpr const char* kRace = "PrivacyAccept@1,GarageButton@14,TrackSelectButton@15,RaceButton@22";

const Flow kFlows[] = {
    {"unanswered", "", "", 30, false, false, 0, 0, 0, "Splash"},
    {"accept_rewarded", "", "PrivacyAccept@1,FreeCoinsButton@15", 25, true, true, 1, 1, 0, "CarMenu"},
    {"reject_rewarded", "", "PrivacyReject@1,FreeCoinsButton@15", 25, true, false, 1, 1, 0, "CarMenu"},
    {"form_declined", "consent-declined", "PrivacyAccept@1,FreeCoinsButton@15", 25, true, false, 1, 1, 0, "CarMenu"},
    {"form_dismissed", "consent-dismissed", "PrivacyAccept@1,FreeCoinsButton@15,ExitButton@22,StayButton@23", 30,
     false, false, 0, 0, 0, "CarMenu"},
    {"rewarded_nofill_falls_back", "rewarded-fallback-nofill", "PrivacyAccept@1,FreeCoinsButton@15", 30, true, true,
     1, 1, 1, "CarMenu"},
    {"rewarded_show_fails_falls_back", "rewarded-show-fails", "PrivacyAccept@1,FreeCoinsButton@15", 30, true, true, 1,
     1, 1, "CarMenu"},
    {"skipped_video_pays_nothing", "rewarded-vidnet-skipped", "PrivacyAccept@1,FreeCoinsButton@15", 30, true, true, 0,
     1, 1, "CarMenu"},
    // The exit tap shows its interstitial; "stay" while it is on screen starts no second one.
    {"exit_tap", "", "PrivacyAccept@1,ExitButton@14", 22, true, true, 0, 1, 0, "CarMenu"},
    {"exit_dialog_stay", "", "PrivacyAccept@1,ExitButton@14,StayButton@15", 22, true, true, 0, 1, 0, "CarMenu"},
    {"exit_dialog_interstitial_falls_back", "interstitial-fallback", "PrivacyAccept@1,ExitButton@14,StayButton@15", 22,
     true, true, 0, 1, 1, "CarMenu"},
    {"into_a_race", "", kRace, 40, true, true, 0, 0, 0, "SunsetOval"},
    // Free drive's start shows the interstitial two seconds in.
    {"into_free_drive", "", "PrivacyAccept@1,FreeModeButton@14", 22, true, true, 0, 1, 0, "freeMode"},
};

using AdRunSupport::IsRequest;
using AdRunSupport::ReadLog;
using AdRunSupport::SettlesConsent;

class Scratch : public AdRunSupport::Scratch {
public:
    Scratch() : AdRunSupport::Scratch("rl-adflow-") {}
};

}  // namespace

class GameFlow : public ::testing::TestWithParam<Flow> {};

TEST_P(GameFlow, AsksNothingBeforeConsentAndThePanelAndPaysOncePerWatchedAd) {
    const Flow& f = GetParam();
    Scratch s;
    const std::string log = s.dir + "/ads.log";
    std::string args = "--headless --platform android --autoplay --seconds " + std::to_string(f.seconds) +
                       " --data-dir " + s.dir + "/data --ad-log " + log;
    if (*f.script) args += " --ad-script " + std::string(RAMPLINE_SOURCE_DIR) + "/tools/ad-scripts/" + f.script + ".json";
    if (*f.clicks) args += std::string(" --clicks ") + f.clicks;
    RamplineRun run = Rampline(args);
    ASSERT_EQ(run.code, 0) << run.out;
    json line = LastLine(run.out);
    ASSERT_TRUE(line.is_object()) << run.out;
    EXPECT_EQ(line["scene"], f.scene);
    if (*f.clicks && f.gateOpen) {
        EXPECT_EQ(line["clicks_missed"], json::array()) << line.dump();
    }
    EXPECT_EQ(line["ads"]["consent_gate_open"], f.gateOpen);
    EXPECT_EQ(line["ads"]["rewards_paid"], f.rewards);
    EXPECT_EQ(line["ads"]["full_screen_shown"], f.fullScreenShown);
    EXPECT_EQ(line["ads"]["fallbacks"], f.fallbacks);
    if (std::string(f.scene) == "CarMenu") {
        EXPECT_EQ(line["currency"], 250 * f.rewards) << "into the menu's currency";
    }

    // The order, from the log: consent settled, then the panel's answer (its metadata to the video
    // network), and only then any initialisation, load or show.
    bool settled = false, answered = false;
    int requests = 0, personalised = 0, nonPersonalised = 0;
    for (const json& l : ReadLog(log)) {
        if (SettlesConsent(l)) settled = true;
        if (l.value("sdk", "") == "vidnet" && l.value("call", "") == "SetMetaData" && l.value("category", "") == "gdpr") answered = true;
        if (!IsRequest(l)) continue;
        ++requests;
        EXPECT_TRUE(settled && answered) << "asked before consent and the panel: " << l.dump();
        if (l.contains("npa")) ++(l["npa"].get<bool>() ? nonPersonalised : personalised);
    }
    if (!f.gateOpen) {
        EXPECT_EQ(requests, 0);
    } else {
        EXPECT_GT(requests, 0);
        EXPECT_EQ(personalised > 0, f.personalised);
        EXPECT_EQ(nonPersonalised > 0, !f.personalised) << "every request carries the player's choice";
    }
}

INSTANTIATE_TEST_SUITE_P(FromTheSplash, GameFlow, ::testing::ValuesIn(kFlows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameFlowAds, ThePrivacyAnswerIsOnStorageWhicheverItIsAndIsAskedOnce) {
    for (const char* answer : {"PrivacyAccept", "PrivacyReject"}) {
        SCOPED_TRACE(answer);
        Scratch s;
        const std::string data = " --data-dir " + s.dir + "/data";
        ASSERT_EQ(Rampline("--headless --platform android --seconds 2 --clicks " + std::string(answer) + "@1" + data).code, 0);
        const bool accept = std::string(answer) == "PrivacyAccept";
        EXPECT_EQ(Rampline("prefs get Privacy" + data).out, "1\n");
        EXPECT_EQ(Rampline("prefs get AdmobGdpr" + data).out, accept ? "1\n" : "0\n");
        EXPECT_EQ(Rampline("prefs get GDPRPenal" + data).code, accept ? 1 : 0) << "written on reject only";
        // The next start skips the question: the panel's buttons are gone and the menu comes at 12 s.
        json next = LastLine(Rampline("--headless --platform android --seconds 13 --clicks PrivacyAccept@1" + data).out);
        EXPECT_EQ(next["scene"], "CarMenu");
        EXPECT_EQ(next["clicks_missed"].size(), 1u) << next.dump();
        EXPECT_EQ(next["ads"]["consent_gate_open"], true);
    }
}

TEST(GameFlowAds, TheSameClicksGiveTheSameLineAndLog) {
    Scratch a, b;
    auto run = [](const Scratch& s) {
        return Rampline("--headless --platform android --seconds 25 --clicks PrivacyAccept@1,FreeCoinsButton@15 --data-dir " +
                        s.dir + "/data --ad-log " + s.dir + "/ads.log");
    };
    json l1 = LastLine(run(a).out), l2 = LastLine(run(b).out);
    l1.erase("wall_seconds");
    l2.erase("wall_seconds");
    EXPECT_EQ(l1, l2);
    std::ifstream f1(a.dir + "/ads.log"), f2(b.dir + "/ads.log");
    std::string t1((std::istreambuf_iterator<char>(f1)), {}), t2((std::istreambuf_iterator<char>(f2)), {});
    EXPECT_FALSE(t1.empty());
    EXPECT_EQ(t1, t2);
}

// ---------------------------------------------------------------- leaving a race (in process)
// A headless race run stops as the race ends, before anyone can tap the results' buttons, so the way out
// of a race is driven here on the game's own scenes: the splash's facade, a track, the menu.

#include "tests/ads/AdsFixture.h"
#include "game/shell/MenuManager.h"
#include "game/ramp/panelremoval.h"
#include "platform/sdk/AdOverlay.h"
#include "platform/ui/Image.h"
#include "presentation/RaceUI.h"
#include "race/RaceManager.h"

namespace {
struct Leaving {
    const char* name;
    bool next;          // Next (else Exit)
    bool continued;     // the results' continue step pressed first (else leaving from the pause panel)
    MenuManager::State menuOpensIn;
    double after = 3;   // seconds into the race scene (3: past the fade in from black at the start)
};
const Leaving kLeaving[] = {
    {"next_after_continue", true, true, MenuManager::State::VehicleSelect},
    {"exit_after_continue", false, true, MenuManager::State::Main},
    {"exit_mid_race", false, false, MenuManager::State::Main},
    // The start's fade from black still running: the way out must still reach full black and load.
    {"exit_during_the_start_fade", false, false, MenuManager::State::Main, 0.5},
};
}  // namespace

class RaceLeaving : public AdsTest, public ::testing::WithParamInterface<Leaving> {};

TEST_P(RaceLeaving, TheResultsContinueStepShowsOneInterstitialThatStaysOverTheWayBackToTheMenu) {
    const Leaving& c = GetParam();
    Prefs::Set(PrefKeys::Privacy, 1);  // answered in an earlier run
    Load("Splash");
    Run(2);
    ASSERT_TRUE(ads() && ads()->CanRequestAds());
    ASSERT_TRUE(admob()->IsAnyInterstitialAdReady) << "loaded at start-up";
    Load("SunsetOval");
    Run(c.after);
    ASSERT_NE(Brumo::RaceUI::instance.get(), nullptr);
    Brumo::RaceUI* ui = Brumo::RaceUI::instance.get();
    if (c.continued) {
        GameObject* complete = ui->raceCompletePanel.get();
        ASSERT_NE(complete, nullptr);
        complete->SetActive(true);  // as the race's end shows it
        Transform* contAt = complete->transform()->Find("Continue");
        Transform* buttonsAt = complete->transform()->Find("ResultButtons");
        ASSERT_TRUE(contAt && buttonsAt);
        GameObject* cont = contAt->gameObject();
        GameObject* buttons = buttonsAt->gameObject();
        ASSERT_FALSE(buttons->activeSelf()) << "the ways on wait for the continue step";
        cont->GetComponent<panelremoval>()->ContinueBtn();
        cont->GetComponent<panelremoval>()->ContinueBtn();  // a double tap
        EXPECT_TRUE(buttons->activeSelf());
        Run(0.2);
        EXPECT_TRUE(Sdk::Overlay::IsOpen());
    }
    if (c.next) {
        ui->Next();
        ui->Next();  // a double tap
    } else {
        ui->Exit();
        ui->Exit();
    }
    Run(0.2);
    EXPECT_EQ(Sdk::Overlay::IsOpen(), c.continued) << "Exit and Next show no ad of their own";
    int showCalls = 0;
    for (const auto& l : Sdk::LogLines())
        if (l.value("call", "") == "Show" && l.value("format", "") == "interstitial") ++showCalls;
    EXPECT_EQ(showCalls, c.continued ? 1 : 0);
    Run(5);
    EXPECT_FALSE(Sdk::Overlay::IsOpen()) << "watched and closed";
    // The menu that starts behind the ad asks for the next interstitial; the one on screen is released
    // only after it closed.
    int shown = 0, closedAt = -1, destroyedAt = -1, line = 0;
    for (const auto& l : Sdk::LogLines()) {
        ++line;
        if (l.value("format", "") != "interstitial") continue;
        if (l.value("call", "") == "Show") shown = l.value("ad", 0);
        if (shown && l.value("ad", 0) == shown && l.value("callback", "") == "AdFullScreenContentClosed") closedAt = line;
        if (shown && l.value("ad", 0) == shown && l.value("call", "") == "Destroy" && destroyedAt < 0) destroyedAt = line;
    }
    if (c.continued) {
        EXPECT_GT(closedAt, 0);
        EXPECT_GT(destroyedAt, closedAt) << "destroyed while on screen";
    }
    EXPECT_EQ(engine_->activeScene().name, "CarMenu") << "the menu loaded behind the ad";
    ASSERT_NE(MenuManager::instance.get(), nullptr);
    EXPECT_EQ(MenuManager::instance->state, c.menuOpensIn);
}

INSTANTIATE_TEST_SUITE_P(Cases, RaceLeaving, ::testing::ValuesIn(kLeaving),
                         [](const auto& info) { return std::string(info.param.name); });
