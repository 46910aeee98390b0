#pragma once
// The ad facade: the one object the game talks to for banners, interstitials, rewarded ads and native
// ads. Its scene object (with the network handlers and format components below it) survives scene loads.
// Game code reaches it through AdManager::Instance() and skips the call when no facade exists.
//
// Consent comes first: neither network is initialised nor asked for an ad until the consent SDK has
// settled the player's consent in this run and the in-game privacy panel has been answered
// (CanRequestAds). Until then the game's wishes (banners to show) are remembered and applied once the
// networks are up; full-screen requests are refused.
//
// Full-screen ads: one sequence at a time. A sequence tries its networks in order and moves on when a
// network has no ad or its ad fails to open; it ends when an ad has opened and closed. A rewarded ad pays
// once (RewardEarned on `rewardEarned`), at once, whichever network showed it; the listener that credits
// the currency lives in race/ (AdRewardPayout) and the menu subscribes for its refresh.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"
#include "platform/sdk/MobileAds.h"

namespace Orvel {

class AdSettings;
class AdmobHandler;
class VidnetAdsHandler;
class GoogleMobileAdsConsentControllerSS;

class AdManager : public Singleton<AdManager> {
public:
    static AdManager* Instance() { return Singleton<AdManager>::Instance(); }

    // Release date of the build (local midnight); no banner or native ad is shown before it.
    int Day = 1, Month = 1, Year = 2024;
    Ref<GoogleMobileAdsConsentControllerSS> _consentController;
    Ref<AdSettings> settings;
    Ref<AdmobHandler> admobHandler;        // found on the facade's object or below it when missing
    Ref<VidnetAdsHandler> vidnetAdsHandler;
    int caseSwitchInteger = 0, caseSwitchInteger02 = 0;  // last position integers computed
    VideoRewardType videoRewardType = VideoRewardType::NONE;
    int freeOneTimeWeaponIndex = 0;
    // App-open ads may be shown when the player returns to the game (a master switch; full-screen ads
    // suppress them on their own, see AppOpenAllowed).
    bool appopenAfterInit = true;
    // The game's wish to show each banner; applied whenever the banners can be shown again.
    bool isShowingBanner = false, isShowingBanner02 = false, isShowingBannerRect = false;
    std::vector<AdNetworkSequence> interstitialAdSequences, rewardedAdSequences;
    Ref<GameObject> adLoadingCanvas, closeButton;  // the overlay while a rewarded ad loads, and its close button
    Ref<GameObject> NativeAdCanvas, NativeAdvance_Small, NativeAdvance_Med, NativeAdvance_Large;
    bool nativeAdLoaded_small = false, nativeAdLoaded_med = false, nativeAdLoaded_large = false;
    std::shared_ptr<Sdk::NativeAd> nativeAd_Small, nativeAd_Med, nativeAd_Large;
    // Set by the level-result and race-result buttons; the menu opens in the garage when set.
    bool ShowGarage = false;
    std::string RateLinkAndroid, MoreLinkAndroid, RateLinkIOS, MoreLinkIOS, PrivacyPLink;
    std::string RateLink, MoreLink, PrivacyLink;

    // Raised when a rewarded sequence ends without any network showing an ad.
    static inline std::vector<std::function<void()>> OnRewardedAdNotAvailable;
    // One event per rewarded ad watched to its reward.
    Signal<RewardEarned> rewardEarned;

    template <class V> void Fields(V& v) {
        v("Day", Day);
        v("Month", Month);
        v("Year", Year);
        v("_consentController", _consentController);
        v("settings", settings);
        v("admobHandler", admobHandler);
        v("vidnetAdsHandler", vidnetAdsHandler);
        v("appopenAfterInit", appopenAfterInit);
        v("interstitialAdSequences", interstitialAdSequences);
        v("rewardedAdSequences", rewardedAdSequences);
        v("adLoadingCanvas", adLoadingCanvas);
        v("closeButton", closeButton);
        v("NativeAdCanvas", NativeAdCanvas);
        v("NativeAdvance_Small", NativeAdvance_Small);
        v("NativeAdvance_Med", NativeAdvance_Med);
        v("NativeAdvance_Large", NativeAdvance_Large);
        v("ShowGarage", ShowGarage);
        v("RateLinkAndroid", RateLinkAndroid);
        v("MoreLinkAndroid", MoreLinkAndroid);
        v("RateLinkIOS", RateLinkIOS);
        v("MoreLinkIOS", MoreLinkIOS);
        v("PrivacyPLink", PrivacyPLink);
    }
    static void Methods(MethodTable<AdManager>& m);

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    // ---- start-up and consent
    bool ShowAdsForTimeCheck() const;
    int PositionBannerSimpleInteger();
    int PositionBannerSimpleInteger02();
    int PositionBannerRectInteger();
    void InitializeNetworks();
    void LoadConsentAndIntilizeAds();
    void InitializeGoogleMobileAdsConsent();
    void LoadingMainMenuNotTracking();
    // The privacy panel was answered (GDPRScript).
    void OnPrivacyAnswered();
    // Consent settled in this run and the privacy panel answered: the networks may be initialised and
    // asked for ads.
    bool CanRequestAds() const { return gateOpen_; }
    // The player's real choice: consent to personalised ads in the consent form (or none needed) and
    // "accept" on the privacy panel.
    bool PersonalisedAdsAllowed() const;
    // The request every load carries: non-personalised unless the player agreed.
    static Sdk::AdRequest MakeRequest();

    // ---- banners
    void ShowBanner();
    void HideBanner();
    void ShowBanner02();
    void HideBanner02();
    void ShowAdmobBannerRectangle();
    void HideAdmobBannerRectangle();
    void ShowBannerSimpleAdmob(bool show);
    void HideAllBanners() { ShowBannerSimpleAdmob(false); }
    void ShowBannerRectAdmob(bool show);
    void HideAllBannerRects() { ShowBannerRectAdmob(false); }
    void HideBannersForAppopen();
    void RequestVidnetBanner();

    // ---- full-screen ads
    void RequestInterstitial();
    void RequestInterstitialDelayed(float delayTime);
    void ReqInterstitialRechecker();
    void ExecuteSequence_Interstitial(int sequenceNo);
    void ExecuteSequence_Rewarded(int sequenceNo);
    void ExecuteSequence_Rewarded(int sequenceNo, VideoRewardType type, int oneTimeWeaponIndex);
    void UpdaterRewardType(VideoRewardType newType) { videoRewardType = newType; }
    // Pays one reward now (the networks call PayReward, which also refuses a second payment per ad).
    void RewardUser();
    bool sequenceRunning() const { return sequenceRunning_; }

    // ---- what the network handlers report about the full-screen ad they were asked to show
    void NoteShowRequested(ADNetWork network, int adId);
    void NoteShowOpened(ADNetWork network, int adId);
    void NoteShowFailed(ADNetWork network, int adId);
    void NoteShowClosed(ADNetWork network, int adId);
    void PayReward(ADNetWork network, int adId);
    // No full-screen ad on screen, and none closed within the grace period.
    bool AppOpenAllowed() const;
    // A full-screen ad was asked to show and has not closed or failed yet.
    bool fullScreenShowing() const { return showing_.state == ShowState::Requested || showing_.state == ShowState::Opened; }
    // Writes the layer's counters into the headless run's report.
    void Report();
    static constexpr double kAppOpenGrace = 3.0;  // seconds of real time after a full-screen ad closed
    static constexpr float kRewardedWait = 8.0f;  // longest wait for a rewarded ad to load

    // ---- native ads
    void RequestNativeAdvanceAd_Small();
    void RequestNativeAdvanceAd_Med();
    void RequestNativeAdvanceAd_Large();
    void ShowNativeAdvance_Small();
    void ShowNativeAdvance_Med();
    void ShowNativeAdvance_Large();
    void HideNativeAdvance_Small();
    void HideNativeAdvance_Med();
    void HideNativeAdvance_Large();

    // Counters of this run (tests and the headless report).
    int rewardsPaid() const { return rewardsPaid_; }
    int sequencesRefused() const { return refused_; }

private:
    enum class ShowState { None, Requested, Opened, Failed, Closed };
    struct Showing {
        ADNetWork network = ADNetWork::ADMOB;
        int adId = 0;
        ShowState state = ShowState::None;
    };
    Routine ShowInterstitial_SeperateThread(int sequenceNo);
    Routine ShowRewardedAd_SeperateThread(int sequenceNo);
    // Waits for the ad asked for to open or fail, then (when it opened) for it to close.
    Routine AwaitShow(bool* opened);
    bool RewardedWaitOver(const std::vector<ADNetWork>& networks) const;
    const std::vector<ADNetWork>* SequenceAt(const std::vector<AdNetworkSequence>& list, int sequenceNo, const char* kind);
    void OnConsentGathered(const std::string& error);
    void TryOpenGate();
    void ShowWishedBanners();
    bool StillLoading(ADNetWork network) const;
    void RequestNative(int size);
    void ShowNative(int size);

    bool consentSettled_ = false;
    bool gateOpen_ = false;
    bool sequenceRunning_ = false;
    Showing showing_;
    double graceUntil_ = -1;
    std::vector<std::pair<ADNetWork, int>> paid_;  // ads that have paid their reward
    int rewardsPaid_ = 0, refused_ = 0, fallbacks_ = 0, shown_ = 0;
    bool nativeLoading_[3] = {false, false, false};
};

}  // namespace Orvel
