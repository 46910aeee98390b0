// Start-up of the primary network and its banners: one initialisation in flight, views made once, and
// a slot that hears only its own view.
#include "ads/AdmobBanner.h"
#include "platform/sdk/MobileAds.h"
#include "tests/ads/AdsFixture.h"

using nlohmann::json;

// Requests made while an initialisation is pending must not start another, yet a lost answer must
// not block the network for good.
TEST_F(AdsTest, OneInitialisationIsInFlightAndALostOneIsAskedForAgain) {
    struct Row {
        const char* name;
        json init;
        int requestsBy8s;
        int requestsBy14s;
    };
    const Row rows[] = {
        {"slow answer", {{"delay", 5.0}}, 1, 1},
        {"lost answer", {{"result", "lost"}}, 1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NewEngine();
        Sdk::Reset();
        // The actions at 2, 3 and 4 s all need the network while the first answer is outstanding.
        // The slow row stays at 1 request; the lost row reaches 2 by 14 s, a span that includes
        // the ShowBanner at 13 s.
        Script({{"admob", {{"init", row.init}}},
                {"actions", {Accept(), Act(2.0, "ShowBanner"), Act(3.0, "ShowBanner02"), Act(4.0, "RequestInterstitial"),
                             Act(13.0, "ShowBanner")}}});
        Load();
        Run(8);
        EXPECT_EQ(Calls("admob", "Initialize"), row.requestsBy8s);
        Run(6);
        EXPECT_EQ(Calls("admob", "Initialize"), row.requestsBy14s);
        EXPECT_TRUE(admob()->isInitialized);
        // Three views in both rows, so neither the repeated shows nor the second initialisation
        // makes extra ones.
        EXPECT_EQ(Calls("admob", "CreateBannerView"), 3);
    }
}

TEST_F(AdsTest, BannerViewsAreMadeOnceAndReloadedOnlyAfterAFailedLoad) {
    // Banner outcomes go to loads in order, so the second banner gets the failure. Doubled
    // answers, including that of the initialisation, must not lead to more views or loads.
    Script({{"admob", {{"init", {{"duplicate", true}}}, {"banner", {{{"duplicate", true}}, {{"result", "nofill"}}, {{"duplicate", true}}}}}},
            {"actions", {Accept(), Act(2.0, "ShowBanner"), Act(2.0, "ShowBanner02"), Act(2.0, "ShowAdmobBannerRectangle")}}});
    Load();
    Run(4);
    EXPECT_EQ(Calls("admob", "CreateBannerView"), 3);
    Orvel::AdmobBanner* second = admob()->bannerHighECPM02.get();
    EXPECT_FALSE(second->isBannerLoaded02);  // its load had no fill
    EXPECT_EQ(Calls("admob", "LoadBanner"), 3);
    // Asking again loads the failed view again, in place; the loaded ones are left alone.
    admob()->RequestNewBannerSimple();
    admob()->RequestNewBannerSimple02();
    Run(1);
    EXPECT_EQ(Calls("admob", "CreateBannerView"), 3);
    // Three start-up loads plus one for the failed view; the request for the loaded first banner
    // adds none.
    EXPECT_EQ(Calls("admob", "LoadBanner"), 4);
    EXPECT_TRUE(second->isBannerLoaded02);
    EXPECT_TRUE(admob()->bannerHighECPM->bannerView->visible());
}

TEST_F(AdsTest, AReplacedBannerViewIsNotHeard) {
    // The three plain entries serve the start-up loads, leaving the 5 s delay for the replacement
    // view.
    Script({{"admob", {{"banner", {json::object(), json::object(), json::object(), {{"delay", 5.0}}}}}}, {"actions", {Accept()}}});
    Load();
    Run(3);
    Orvel::AdmobBanner* banner = admob()->bannerHighECPM.get();
    ASSERT_TRUE(banner->isBannerLoaded);
    // Holding this pointer keeps the old view alive after the slot drops it, so its callback can
    // still be raised below.
    std::shared_ptr<Sdk::BannerView> old = banner->bannerView;
    banner->DestroyAd1();
    banner->RequestNewBanner();
    ASSERT_NE(banner->bannerView, old);
    EXPECT_FALSE(banner->isBannerLoaded);
    old->OnBannerAdLoaded();  // the old view speaks up late
    // The replacement is still loading, so a true here could only come from the old view.
    EXPECT_FALSE(banner->isBannerLoaded);
    Run(6);
    EXPECT_TRUE(banner->isBannerLoaded);
}

TEST_F(AdsTest, BannersWishedBeforeTheReleaseDateStayHiddenButHidingAlwaysWorks) {
    Script({{"actions", {Accept()}}});
    Load();
    // Set before the first frames run, so no banner appears under the earlier date.
    ads()->Year = 2999;  // not released yet
    Run(3);
    ads()->ShowBanner();
    ads()->ShowAdmobBannerRectangle();
    Run(1);
    // The wish is recorded even though nothing is shown, and that record is what brings the
    // rectangle up once the date allows it.
    EXPECT_TRUE(ads()->isShowingBanner);
    EXPECT_TRUE(ads()->isShowingBannerRect);
    EXPECT_FALSE(admob()->bannerHighECPM->bannerView->visible());
    EXPECT_FALSE(admob()->bannerRectHighECPM->bannerView->visible());
    // Released: the wished banners show; hiding the rectangle works on any date.
    ads()->Year = 2024;
    admob()->ShowBannersAgainAfterAppopen();
    Run(0.1);
    EXPECT_TRUE(admob()->bannerRectHighECPM->bannerView->visible());
    // The date is moved back first, so the hide is tested while showing is not allowed.
    ads()->Year = 2999;
    ads()->HideAdmobBannerRectangle();
    EXPECT_FALSE(ads()->isShowingBannerRect);
    EXPECT_FALSE(admob()->bannerRectHighECPM->bannerView->visible());
}

TEST_F(AdsTest, TheFacadeSurvivesSceneLoadsAndASecondOneRemovesItself) {
    Script({{"actions", {Accept()}}});
    Load();
    Run(3);
    Orvel::AdManager* first = ads();
    ASSERT_TRUE(first->CanRequestAds());
    ASSERT_TRUE(engine_->LoadScene("AdsDemo"));  // a scene that holds a facade of its own
    Run(1);
    EXPECT_EQ(FindObjectsOfType<Orvel::AdManager>().size(), 1u);
    // The earlier facade has to be the one that stays, since it holds the settled consent and the
    // running networks.
    EXPECT_EQ(ads(), first);
    EXPECT_TRUE(ads()->CanRequestAds());
    // Still one each, so the second facade started no network before it went.
    EXPECT_EQ(Calls("admob", "Initialize"), 1);
    EXPECT_EQ(Calls("vidnet", "Initialize"), 1);
}
