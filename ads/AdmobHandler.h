#pragma once
// The facade's one entry to the primary network: initialisation (once, and only once consent allows it),
// the banners, the full-screen formats' readiness, and app-open ads when the player returns to the game.
//
// Initialisation guard: every request or show first checks the network. Before it is initialised the
// call asks for initialisation (one request in flight at a time; a request with no answer for
// kInitTimeout seconds counts as lost) and remembers which full-screen formats were wanted, which the
// completion then loads. Nothing is requested from an uninitialised network.
#include "ads/AdTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/data/Registry.h"

namespace Orvel {

class AdmobBanner;
class AdmobAppOpenAd;
class AdmobInterstitial;
class AdmobRewarded;

class AdmobHandler : public Component {
public:
    bool isInitialized = false;
    float lastInitRequestTime = 0;  // seconds of the SDK clock (unscaled): when the request in flight counts as lost
    Ref<AdmobBanner> bannerHighECPM, bannerHighECPM02, bannerRectHighECPM;
    Ref<AdmobAppOpenAd> appOpenHighECPM;
    Ref<AdmobInterstitial> interstitialHighECPM;
    Ref<AdmobRewarded> rewardedHighECPM;
    bool IsAnyInterstitialAdReady = false;
    bool IsAnyRewardedAdReady = false;
    bool IsAnyAppOpenAdReady = false;
    bool initReturn = false;
    // 0: not paused yet; 1: paused at least once; 2: an app-open ad was tried on this return.
    int isPauseddd = 0;
    static constexpr float kInitTimeout = 10.0f;

    template <class V> void Fields(V& v) {
        v("bannerHighECPM", bannerHighECPM);
        v("bannerHighECPM02", bannerHighECPM02);
        v("bannerRectHighECPM", bannerRectHighECPM);
        v("appOpenHighECPM", appOpenHighECPM);
        v("interstitialHighECPM", interstitialHighECPM);
        v("rewardedHighECPM", rewardedHighECPM);
    }
    static void Methods(MethodTable<AdmobHandler>& m) {
        m("RequestNewAppOpenAd", &AdmobHandler::RequestNewAppOpenAd);
    }

    void SetupAdIds(int simpleBannerPos, int simpleBannerPos02, int bannerRectPos);
    void Initialize(int simpleBannerPos, int simpleBannerPos02, int bannerRectPos) {
        SetupAdIds(simpleBannerPos, simpleBannerPos02, bannerRectPos);
    }
    void InitAdmobMobileAds(bool requestInterstitial, bool requestRewarded);
    bool initInFlight() const { return initInFlight_; }

    // Banners.
    void ShowSimpleBanner();
    void ShowSimpleBanner02();
    void ShowBannerRect();
    void RequestNewBannerSimple();
    void RequestNewBannerSimple02();
    void RequestNewBannerRect();
    void HideAllSimpleBanners();
    void HideAllSimpleBanners02();
    void HideAllBannerRects();
    // Shows again, on the next frame, each banner the game wishes to see.
    void ShowBannersAgainAfterAppopen();
    Routine WaitToShowBannerAgain();

    // Full-screen formats.
    void RequestNewInterstitial();
    bool ShowInterstitial();
    void RequestNewRewardedAd();
    // True only when a rewarded ad was put on screen.
    bool ShowRewardedAd();
    void AfterInterstitialLoadCallback(AdmobInterstitial*, bool isLoaded) { IsAnyInterstitialAdReady = isLoaded; }
    void AfterRewardedLoadCallback(AdmobRewarded*, bool isLoaded) { IsAnyRewardedAdReady = isLoaded; }
    // The rewarded load asked for last is still on its way.
    bool rewardedLoading() const;
    void DestroyAllAdObjects();

    // App-open ads.
    void RequestNewAppOpenAd();
    void ShowAppOpenAd();
    void AfterAppOpenLoadCallback(AdmobAppOpenAd*, bool isLoaded) { IsAnyAppOpenAdReady = isLoaded; }
    Routine RequestAppopenAfterStateChanged();
    void OnApplicationPause(bool paused) override;

private:
    // Whether the network is initialised; if not, asks for it with the formats wanted.
    bool Ready(bool requestInterstitial, bool requestRewarded);
    void OnInitialized(const std::string& status);
    bool initInFlight_ = false;
    bool wantInterstitial_ = false, wantRewarded_ = false;
    bool refusedLogged_ = false;
};

}  // namespace Orvel
