// The race's ads: the game's listener joins every race scene on its own and answers the race's moments
// (set-up, pause, back from the pause, the HUD, the way back to the menu) with the ad calls.
#include <string>
#include <vector>

#include "ads/AdPrefKeys.h"
#include "presentation/RaceUI.h"
#include "race/RaceManager.h"
#include "tests/ads/AdsFixture.h"

class RaceAds : public AdsTest {
protected:
    void IntoARace() {
        Prefs::Set(PrefKeys::Privacy, 1);  // answered in an earlier run
        Load("Splash");
        Run(2);
        ASSERT_TRUE(ads() && ads()->CanRequestAds());
        Load("SunsetOval");
        Run(1);
        ASSERT_NE(Brumo::RaceManager::instance.get(), nullptr);
        PressStart();
    }
    // SunsetOval opens on its starting grid: the player presses its start button.
    static void PressStart() {
        ASSERT_NE(Brumo::RaceUI::instance.get(), nullptr);
        Brumo::RaceUI::instance->StartCountDown(1);
    }
    static int InterstitialShows() {
        int n = 0;
        for (const auto& l : Sdk::LogLines())
            if (l.value("call", "") == "Show" && l.value("format", "") == "interstitial") ++n;
        return n;
    }
};

TEST_F(RaceAds, TheRaceSceneSetsItsBannersUp) {
    Prefs::Set(PrefKeys::Privacy, 1);
    Load("Splash");
    Run(2);
    ads()->ShowAdmobBannerRectangle();  // left over from the menu
    const size_t before = Sdk::LogLines().size();
    Load("SunsetOval");
    Run(1);

    EXPECT_FALSE(ads()->isShowingBannerRect);
    // The race shows the banner as it is set up; its HUD, which starts after it, puts the second banner in
    // its place.
    EXPECT_FALSE(ads()->isShowingBanner);
    EXPECT_TRUE(ads()->isShowingBanner02);
    // The banner views' calls in order: the race's set-up, then its HUD.
    std::vector<std::string> calls;
    for (size_t k = before; k < Sdk::LogLines().size(); ++k) {
        const nlohmann::json& l = Sdk::LogLines()[k];
        if (l.value("sdk", "") == "admob" && l.contains("view"))
            calls.push_back(l.value("call", "") + " " + std::to_string(l.value("view", 0)));
    }
    const int rect = 3, banner = 1, banner02 = 2;
    auto call = [](const char* what, int view) { return std::string(what) + " " + std::to_string(view); };
    EXPECT_EQ(calls, (std::vector<std::string>{call("HideBanner", rect), call("ShowBanner", banner),
                                               call("HideBanner", rect), call("HideBanner", banner),
                                               call("ShowBanner", banner02)}));
}

TEST_F(RaceAds, PauseShowsTheRectangleBannerAndThePauseInterstitialAndResumeTakesTheBannerAway) {
    IntoARace();
    Run(5);  // racing
    Brumo::RaceManager& race = *Brumo::RaceManager::instance;
    ASSERT_EQ(race._raceState, Brumo::RaceManager::RaceState::Racing);
    const int shown = InterstitialShows();
    race.PauseRace();
    EXPECT_TRUE(ads()->isShowingBannerRect);
    Run(1);
    EXPECT_EQ(InterstitialShows(), shown + 1) << "the pause's interstitial sequence";
    race.PauseRace();
    EXPECT_FALSE(ads()->isShowingBannerRect);
}

TEST_F(RaceAds, EveryRaceSceneIsHeard) {
    IntoARace();
    Load("SunsetOval");  // the same race again: a new race manager, heard as well
    Run(1);
    PressStart();
    Run(4);
    Brumo::RaceManager::instance->PauseRace();
    EXPECT_TRUE(ads()->isShowingBannerRect);
    Brumo::RaceManager::instance->PauseRace();
    EXPECT_FALSE(ads()->isShowingBannerRect);
}
