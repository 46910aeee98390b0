// Native ads: loaded by the first show, displayed by the next, and every view registered with the ad
// (a refused registration tried once more).
#include "ads/AdmobNative.h"
#include "platform/sdk/MobileAds.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/ads/AdsFixture.h"

using nlohmann::json;

class Native : public AdsTest {
protected:
    // Looked up on each call, as a test that builds a new engine must not keep a view from the old
    // one.
    Orvel::AdmobNative* SmallView() { return ads()->NativeAdvance_Small->GetComponent<Orvel::AdmobNative>(); }
};

TEST_F(Native, TheFirstShowLoadsTheNextShowsTheFilledView) {
    Script({{"actions", {Accept()}}});
    Load();
    Run(3);
    // Nothing is loaded yet, so this call only starts the load and the view stays inactive until a
    // later show.
    ads()->ShowNativeAdvance_Small();
    EXPECT_FALSE(ads()->NativeAdvance_Small->activeSelf());
    EXPECT_EQ(Calls("admob", "LoadNative"), 1);
    Run(1);
    ASSERT_TRUE(ads()->nativeAdLoaded_small);
    ads()->ShowNativeAdvance_Small();
    ASSERT_TRUE(ads()->NativeAdvance_Small->activeSelf());
    Orvel::AdmobNative* view = SmallView();
    EXPECT_EQ(view->adHeadline->text, ads()->nativeAd_Small->headline);
    EXPECT_EQ(view->adCallToAction->text, "INSTALL");
    EXPECT_EQ(view->adAdvertiser->text, ads()->nativeAd_Small->advertiser);
    EXPECT_EQ(view->adIcon->color, ads()->nativeAd_Small->icon);
    EXPECT_EQ(view->BodyImage->color, ads()->nativeAd_Small->images.front());
    // Comparing vectors checks the order of registration as well as the set of parts, with no part
    // registered twice.
    EXPECT_EQ(ads()->nativeAd_Small->registered,
              (std::vector<std::string>{"image", "icon", "adChoices", "headline", "callToAction", "advertiser"}));
    // Hidden and shown again: the same ad, no new load.
    ads()->HideNativeAdvance_Small();
    EXPECT_FALSE(ads()->NativeAdvance_Small->activeSelf());
    ads()->ShowNativeAdvance_Small();
    EXPECT_EQ(Calls("admob", "LoadNative"), 1);
}

// Each entry in the failing list uses up one refusal. A single "icon" is refused once and passes
// on the retry, leaving 0 failures; "headline" listed twice is refused on the retry too, leaving
// 1.
TEST_F(Native, ARefusedRegistrationIsTriedOnceMore) {
    struct Row {
        json failing;
        int failedAfterRetry;
    };
    for (const Row& row : {Row{json::array({"icon"}), 0}, Row{json::array({"headline", "headline"}), 1}}) {
        SCOPED_TRACE(row.failing.dump());
        // A fresh engine and SDK per row keep the previous row's ads and refusals out of this one.
        NewEngine();
        Sdk::Reset();
        Script({{"admob", {{"nativeRegisterFail", row.failing}}}, {"actions", {Accept(), Act(3.0, "ShowNativeAdvance_Small")}}});
        Load();
        Run(4);
        // The scripted show at 3 s did the loading, so this one displays and registers.
        ads()->ShowNativeAdvance_Small();
        ASSERT_TRUE(ads()->NativeAdvance_Small->activeSelf());
        EXPECT_EQ(SmallView()->failedRegistrations(), row.failedAfterRetry);
    }
}

TEST_F(Native, AFailedLoadIsRetriedOnlyByTheNextShow) {
    Script({{"admob", {{"native", {{{"result", "nofill"}}}}}}, {"actions", {Accept(), Act(3.0, "ShowNativeAdvance_Med")}}});
    Load();
    // Two seconds pass after the failed load, so a retry made without a show would raise the count
    // above 1.
    Run(5);
    EXPECT_FALSE(ads()->nativeAdLoaded_med);
    EXPECT_EQ(Calls("admob", "LoadNative"), 1);
    ads()->ShowNativeAdvance_Med();
    Run(1);
    // The script lists one outcome only, so this second load gets the usual answer and fills.
    EXPECT_EQ(Calls("admob", "LoadNative"), 2);
    EXPECT_TRUE(ads()->nativeAdLoaded_med);
}
