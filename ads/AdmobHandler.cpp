/*
 * Stands between the ad facade and one component per ad format, holding back requests until the
 * SDK is initialised. SetupAdIds copies the platform's ad ids into the components; Ready then
 * either lets a request through or starts initialisation, and OnInitialized makes the requests
 * that had to wait. Readiness flags, set by the components' load callbacks and cleared when an ad
 * is used, decide whether a new load is needed. Pausing hides the banners, and resuming may show
 * an app-open ad before the banners the facade still wants are restored.
 */
#include "ads/AdmobHandler.h"

#include "ads/AdManager.h"
#include "ads/AdSettings.h"
#include "ads/AdmobAppOpenAd.h"
#include "ads/AdmobBanner.h"
#include "ads/AdmobInterstitial.h"
#include "ads/AdmobRewarded.h"
#include "platform/app/Platform.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/sdk/MobileAds.h"
#include "platform/sdk/SdkRuntime.h"

namespace Orvel {

RL_COMPONENT(AdmobHandler, "AdmobHandler");

namespace {
// Gives null on any platform other than Android and iOS; SetupAdIds then leaves the components'
// ids, names and positions as they were.
const AdSettings::AdmobAd* ForPlatform(const AdSettings::AdmobAd& android, const AdSettings::AdmobAd& ios) {
    switch (Application::platform()) {
        case RuntimePlatform::Android: return &android;
        case RuntimePlatform::IOS: return &ios;
        default: return nullptr;
    }
}
}  // namespace

// Each block needs both an id for the platform and its component; when one is missing only that
// format is skipped. Without a facade or its settings nothing is changed.
void AdmobHandler::SetupAdIds(int pos1, int pos2, int posRect) {
    AdManager* ads = AdManager::Instance();
    AdSettings* s = ads ? ads->settings.get() : nullptr;
    if (!s) return;
    if (auto* id = ForPlatform(s->bannerSimpleAndroid, s->bannerSimpleIOS); id && bannerHighECPM) {
        bannerHighECPM->bannerAdID = id->highECPMFloorID;
        bannerHighECPM->bannerName = "Banner_HighECPM";
        bannerHighECPM->bannerPosition = pos1;
        bannerHighECPM->bannerType = BannerType::SimpleBanner;
    }
    // This component is driven through its second slot, so its 02 fields go with the 02 methods
    // used on it further down.
    if (auto* id = ForPlatform(s->bannerSimpleAndroid02, s->bannerSimpleIOS02); id && bannerHighECPM02) {
        bannerHighECPM02->bannerAdID02 = id->highECPMFloorID;
        bannerHighECPM02->bannerName02 = "Banner_HighECPM02";
        bannerHighECPM02->bannerPosition02 = pos2;
        bannerHighECPM02->bannerType02 = BannerType::SimpleBanner;
    }
    if (auto* id = ForPlatform(s->bannerRectAndroid, s->bannerRectIOS); id && bannerRectHighECPM) {
        bannerRectHighECPM->bannerAdID = id->highECPMFloorID;
        bannerRectHighECPM->bannerName = "BannerRect_HighECPM";
        bannerRectHighECPM->bannerPosition = posRect;
        bannerRectHighECPM->bannerType = BannerType::BannerRect;
    }
    if (auto* id = ForPlatform(s->appOpenAndroid, s->appOpenIOS); id && appOpenHighECPM) {
        appOpenHighECPM->appopenAdID = id->highECPMFloorID;
        appOpenHighECPM->appopenAdName = "AppOpen_HighECPM";
    }
    if (auto* id = ForPlatform(s->interstitialAndroid, s->interstitialIOS); id && interstitialHighECPM) {
        interstitialHighECPM->interstitialAdID = id->highECPMFloorID;
        interstitialHighECPM->interstitialName = "Interstitial_HighECPM";
    }
    if (auto* id = ForPlatform(s->rewardedAndroid, s->rewardedIOS); id && rewardedHighECPM) {
        rewardedHighECPM->rewardedAdID = id->highECPMFloorID;
        rewardedHighECPM->rewardedName = "Rewarded_HighECPM";
    }
}

// ---------------------------------------------------------------- initialisation

void AdmobHandler::InitAdmobMobileAds(bool requestInterstitial, bool requestRewarded) {
    if (isInitialized) return;
    AdManager* ads = AdManager::Instance();
    if (!ads || !ads->CanRequestAds()) {
        // Gated calls can come here again and again until consent is given, so the refusal is
        // logged only once.
        if (!refusedLogged_) Log::Info("ADMOB initialisation waits for consent and the privacy answer.");
        refusedLogged_ = true;
        return;
    }
    // Wishes add up over calls and are recorded before the in-flight test, so a format asked for
    // while an answer is awaited is still loaded when it arrives.
    wantInterstitial_ = wantInterstitial_ || requestInterstitial;
    wantRewarded_ = wantRewarded_ || requestRewarded;
    // One request in flight; one that has had no answer for kInitTimeout seconds is taken as lost.
    if (initInFlight_ && Sdk::Now() < lastInitRequestTime) return;
    initInFlight_ = true;
    // Holds the deadline, not the start: a request made at 12 s stores 22, and calls before then
    // return at the test above.
    lastInitRequestTime = static_cast<float>(Sdk::Now()) + kInitTimeout;
    // The answer may come after this component is gone, so the callback holds a Ref and tests it
    // before use.
    Ref<AdmobHandler> self = this;
    Sdk::MobileAds::Initialize([self](const std::string& status) {
        if (self) self->OnInitialized(status);
    });
}

void AdmobHandler::OnInitialized(const std::string& status) {
    if (isInitialized) return;  // a second answer (a duplicate, or a retry's) changes nothing
    Log::Info("ADMOB Initialized: {}", status);
    // Must be set before the requests below: each passes through Ready, which would otherwise turn
    // it away.
    isInitialized = true;
    initInFlight_ = false;
    if (Application::platform() == RuntimePlatform::IOS) Sdk::MobileAds::SetiOSAppPauseOnBackground(true);
    RequestNewBannerSimple();
    RequestNewBannerSimple02();
    RequestNewBannerRect();
    if (wantInterstitial_) RequestNewInterstitial();
    if (wantRewarded_) RequestNewRewardedAd();
    wantInterstitial_ = wantRewarded_ = false;
    if (AdManager* ads = AdManager::Instance()) ads->Report();
}

// A caller that gets false drops its request, since OnInitialized requests the banners and the
// wanted formats itself. False is returned even if the SDK answers within the call, which keeps
// the same request from being made twice.
bool AdmobHandler::Ready(bool requestInterstitial, bool requestRewarded) {
    if (isInitialized) return true;
    InitAdmobMobileAds(requestInterstitial, requestRewarded);
    return false;
}

// ---------------------------------------------------------------- banners

void AdmobHandler::ShowSimpleBanner() {
    if (!Ready(false, false) || !bannerHighECPM) return;
    // Without a view there is nothing to make visible, so the call becomes a request for one.
    if (bannerHighECPM->bannerView) bannerHighECPM->ShowBanner();
    else RequestNewBannerSimple();
}
void AdmobHandler::ShowSimpleBanner02() {
    if (!Ready(false, false) || !bannerHighECPM02) return;
    if (bannerHighECPM02->bannerView02) bannerHighECPM02->ShowBanner02();
    else RequestNewBannerSimple02();
}
void AdmobHandler::ShowBannerRect() {
    if (!Ready(false, false) || !bannerRectHighECPM) return;
    if (bannerRectHighECPM->bannerView) bannerRectHighECPM->ShowBanner();
    else RequestNewBannerRect();
}
void AdmobHandler::RequestNewBannerSimple() {
    // Made before initialisation, a banner request also marks the interstitial as wanted; the
    // banner show methods mark no format.
    if (Ready(true, false) && bannerHighECPM) bannerHighECPM->RequestNewBanner();
}
void AdmobHandler::RequestNewBannerSimple02() {
    if (Ready(true, false) && bannerHighECPM02) bannerHighECPM02->RequestNewBanner02();
}
void AdmobHandler::RequestNewBannerRect() {
    if (Ready(true, false) && bannerRectHighECPM) bannerRectHighECPM->RequestNewBanner();
}
// Hiding skips Ready, so it never starts initialisation.
void AdmobHandler::HideAllSimpleBanners() {
    if (bannerHighECPM) bannerHighECPM->HideBanner();
}
void AdmobHandler::HideAllSimpleBanners02() {
    if (bannerHighECPM02) bannerHighECPM02->HideBanner02();
}
void AdmobHandler::HideAllBannerRects() {
    if (bannerRectHighECPM) bannerRectHighECPM->HideBanner();
}
void AdmobHandler::ShowBannersAgainAfterAppopen() { StartRoutine(WaitToShowBannerAgain()); }

Routine AdmobHandler::WaitToShowBannerAgain() {
    co_await WaitRealSeconds(0);
    // The facade is looked up after the wait, so a full-screen ad that opened in the meantime is
    // taken into account.
    AdManager* ads = AdManager::Instance();
    // Under a full-screen ad the banners wait: the return from that ad brings them back.
    if (!ads || ads->fullScreenShowing()) co_return;
    if (ads->isShowingBanner) ads->ShowBanner();
    if (ads->isShowingBanner02) ads->ShowBanner02();
    if (ads->isShowingBannerRect) ads->ShowAdmobBannerRectangle();
}

// ---------------------------------------------------------------- full-screen formats

void AdmobHandler::RequestNewInterstitial() {
    // An interstitial that is ready is kept. ShowInterstitial clears the flag, which lets the next
    // request through.
    if (!Ready(true, false) || IsAnyInterstitialAdReady || !interstitialHighECPM) return;
    interstitialHighECPM->RequestNewAd();
}

bool AdmobHandler::ShowInterstitial() {
    initReturn = false;
    if (!IsAnyInterstitialAdReady) return false;
    // Cleared before the attempt, so one loaded ad gives at most one try, whether or not it
    // reaches the screen.
    IsAnyInterstitialAdReady = false;
    if (!interstitialHighECPM) return false;
    if (interstitialHighECPM->interstitialAd) {
        initReturn = interstitialHighECPM->ShowAd();
        return initReturn;
    }
    // The flag said ready but the ad object is gone. As the flag is already cleared, the delayed
    // request is not stopped by its own readiness test.
    Invoke(&AdmobHandler::RequestNewInterstitial, 0.4f);
    return false;
}

void AdmobHandler::RequestNewRewardedAd() {
    if (!Ready(false, true) || !rewardedHighECPM) return;
    // An ad that is loaded and not shown yet is used as it is; only a used or missing one is replaced.
    if (rewardedHighECPM->IsAdAvailable()) {
        IsAnyRewardedAdReady = true;
        return;
    }
    // Cleared before the request, so that a load answered within the call is not overwritten
    // afterwards.
    IsAnyRewardedAdReady = false;
    rewardedHighECPM->RequestNewAd();
}

bool AdmobHandler::ShowRewardedAd() { return rewardedHighECPM && rewardedHighECPM->ShowAd(); }

bool AdmobHandler::rewardedLoading() const {
    // Before initialisation nothing is loading yet, but a wanted rewarded ad counts as on its way
    // while the initialisation that will request it is in flight.
    if (!isInitialized) return initInFlight_ && wantRewarded_;
    return rewardedHighECPM && rewardedHighECPM->loading();
}

void AdmobHandler::DestroyAllAdObjects() {
    // The components may be unset, hence the null test; one call clears both slots, so it suits
    // the 02 banner too.
    for (AdmobBanner* b : {bannerHighECPM.get(), bannerHighECPM02.get(), bannerRectHighECPM.get()})
        if (b) b->DestroyBannerAdObject();
    if (appOpenHighECPM) appOpenHighECPM->DestroyAppOpenAdObject();
    if (interstitialHighECPM) interstitialHighECPM->DestroyInterstitialAdObject();
    if (rewardedHighECPM) rewardedHighECPM->DestroyRewardedAdObject();
    // Nothing destroyed may still count as ready.
    IsAnyInterstitialAdReady = IsAnyRewardedAdReady = IsAnyAppOpenAdReady = false;
}

// ---------------------------------------------------------------- app-open ads and pause handling

void AdmobHandler::RequestNewAppOpenAd() {
    if (!Ready(false, false) || IsAnyAppOpenAdReady || !appOpenHighECPM) return;
    appOpenHighECPM->RequestNewAd();
}

void AdmobHandler::ShowAppOpenAd() {
    // Cleared even when nothing is shown; the component's own IsLoaded decides that.
    // RequestNewAppOpenAd would return early if the flag stayed set.
    IsAnyAppOpenAdReady = false;
    if (appOpenHighECPM && appOpenHighECPM->IsLoaded) appOpenHighECPM->ShowAdIfAvailable();
}

// After a resume at 10 s the next ad is requested at 11 s and the state returns to 1 at 12 s.
// Until then it is 2, so a quick second return shows no further app-open ad.
Routine AdmobHandler::RequestAppopenAfterStateChanged() {
    co_await WaitRealSeconds(1);
    RequestNewAppOpenAd();
    co_await WaitRealSeconds(1);
    isPauseddd = 1;
}

void AdmobHandler::OnApplicationPause(bool paused) {
    AdManager* ads = AdManager::Instance();
    if (paused) {
        // Moves on from 0 only, so a pause during that two-second hold does not end it early.
        if (isPauseddd == 0) isPauseddd = 1;
        if (ads) ads->HideBannersForAppopen();
        return;
    }
    // An app-open ad only on a real return: never while a full-screen ad is up or within the grace
    // period after one closed (the return from that ad is this very resume).
    if (isPauseddd == 1 && ads && ads->AppOpenAllowed()) {
        // A resume with no pause before it finds the state at 0 and does not get here.
        isPauseddd = 2;
        ShowAppOpenAd();
        StartRoutine(RequestAppopenAfterStateChanged());
    }
    // Whatever happened above, the banners the game wishes to see come back.
    StartRoutine(WaitToShowBannerAgain());
}

}  // namespace Orvel
