/*
 * Takes ads through a chain of asynchronous SDK steps: initialise, load, show, then report the
 * outcome to AdManager. Interstitial and rewarded calls first check permission; if the SDK is not
 * initialised they start that instead and drop the current call. The loading flags keep a second
 * load from starting while one is pending, and the loaded flags gate showing. Every show carries a
 * number that its callbacks hand back to AdManager, which ties each report to the right show.
 * Banners use separate SDK calls and flags and take no show number.
 */
#include "ads/VidnetAdsHandler.h"

#include "ads/AdManager.h"
#include "ads/AdSettings.h"
#include "platform/app/Platform.h"
#include "platform/core/Log.h"
#include "platform/sdk/Vidnet.h"

namespace Orvel {

RL_COMPONENT(VidnetAdsHandler, "VidnetAdsHandler");

namespace {
// A missing manager counts as no permission, so nothing is requested before AdManager exists.
bool Allowed() {
    AdManager* ads = AdManager::Instance();
    return ads && ads->CanRequestAds();
}
}  // namespace

// Overwrites the ids from the settings on Android and iOS only. On another platform, or without a
// manager or settings, the ids keep the values they already have, such as those read through
// Fields.
void VidnetAdsHandler::SetupAdIds() {
    AdManager* ads = AdManager::Instance();
    AdSettings* s = ads ? ads->settings.get() : nullptr;
    if (!s) return;
    if (Application::platform() == RuntimePlatform::Android) {
        appId = s->vidnetAppIDAndroid;
        bannerAdID = s->vidnetBannerIDAndroid;
        interstitialAdId = s->vidnetInterstitialIDAndroid;
        rewardedVideoAdId = s->vidnetRewardVideoIDAndroid;
    } else if (Application::platform() == RuntimePlatform::IOS) {
        appId = s->vidnetAppIDIOS;
        bannerAdID = s->vidnetBannerIDIOS;
        interstitialAdId = s->vidnetInterstitialIDIOS;
        rewardedVideoAdId = s->vidnetRewardVideoIDIOS;
    }
}

void VidnetAdsHandler::InitVidnetAds() {
    if (!Allowed()) return;
    SetupAdIds();
    if (Sdk::Vidnet::IsInitialized() || initInFlight_) return;  // one request in flight
    // Set before the SDK call: if a callback arrived during Initialize, setting it afterwards
    // would leave it stuck at true and block later attempts.
    initInFlight_ = true;
    Ref<VidnetAdsHandler> self = this;
    Sdk::Vidnet::Initialize(appId, false,
                            {[self] {
                                 if (self) self->OnInitializationComplete();
                             },
                             [self](int error, const std::string& message) {
                                 if (self) self->OnInitializationFailed(error, message);
                             }});
}

void VidnetAdsHandler::OnInitializationComplete() {
    initInFlight_ = false;
    Log::Info("Vidnet Ads initialization complete.");
    // Only the interstitial is loaded here. A rewarded request that merely started initialisation
    // is not remembered, so it has to be made again.
    Load(interstitialAdId);
}

void VidnetAdsHandler::OnInitializationFailed(int error, const std::string& message) {
    // Clearing the flag lets a later request or show try again; nothing retries by itself.
    initInFlight_ = false;
    Log::Info("Vidnet Ads initialization failed => error: {}, message: {}", error, message);
}

void VidnetAdsHandler::Load(const std::string& unit) {
    // A reference, so the test and the assignment below act on the member flag of the right
    // placement. Any unit other than the rewarded one uses the interstitial flag.
    bool& loading = unit == rewardedVideoAdId ? rewardedLoading_ : interstitialLoading_;
    if (loading) return;
    loading = true;
    Ref<VidnetAdsHandler> self = this;
    Sdk::Vidnet::Load(unit, {[self](const std::string& u) {
                                 if (self) self->OnAdLoaded(u);
                             },
                             [self](const std::string& u, int error, const std::string& message) {
                                 if (self) self->OnAdFailedToLoad(u, error, message);
                             }});
}

void VidnetAdsHandler::RequestNewInterstitial() {
    if (!Allowed()) return;
    // The interstitial needs no second request in this case, since completion of the
    // initialisation loads it.
    if (!Sdk::Vidnet::IsInitialized()) return InitVidnetAds();
    if (!isInterstitialLoaded) Load(interstitialAdId);
}

void VidnetAdsHandler::RequestNewRewardedAd() {
    if (!Allowed()) return;
    if (!Sdk::Vidnet::IsInitialized()) return InitVidnetAds();
    if (!isRewardedLoaded) Load(rewardedVideoAdId);
}

// Returns true once the ad has been handed to the SDK, not once it has been seen; failure can
// still arrive through the listener. The loaded argument is the caller's member flag and is
// cleared here.
bool VidnetAdsHandler::Show(const std::string& unit, bool& loaded) {
    if (!Allowed()) return false;
    if (!Sdk::Vidnet::IsInitialized()) {
        InitVidnetAds();
        return false;
    }
    if (!loaded) return false;
    // The listeners copy this number. If show 1 reports late, after show 2 has begun, it still
    // reports as 1.
    const int show = ++shows_;
    // AdManager learns the number before the SDK is called, so no callback can name a show it has
    // not heard of.
    if (AdManager* ads = AdManager::Instance()) ads->NoteShowRequested(ADNetWork::VIDNET, show);
    Ref<VidnetAdsHandler> self = this;
    Sdk::Vidnet::ShowListener listener;
    listener.onFailure = [self, show](const std::string& u, int e, const std::string& m) {
        if (self) self->OnShowFailure(show, u, e, m);
    };
    listener.onStart = [self, show](const std::string& u) {
        if (self) self->OnShowStart(show, u);
    };
    listener.onComplete = [self, show](const std::string& u, Sdk::Vidnet::CompletionState s) {
        if (self) self->OnShowComplete(show, u, static_cast<int>(s));
    };
    Sdk::Vidnet::Show(unit, listener);
    // A loaded ad serves one show; the next needs a new request and a new OnAdLoaded.
    loaded = false;
    return true;
}

bool VidnetAdsHandler::ShowInterstitialAd() { return Show(interstitialAdId, isInterstitialLoaded); }
bool VidnetAdsHandler::ShowRewardedAd() { return Show(rewardedVideoAdId, isRewardedLoaded); }

void VidnetAdsHandler::OnAdLoaded(const std::string& unit) {
    Log::Info("Vidnet Ads Loaded: {}", unit);
    if (unit == interstitialAdId) {
        isInterstitialLoaded = true;
        interstitialLoading_ = false;
    } else if (unit == rewardedVideoAdId) {
        isRewardedLoaded = true;
        rewardedLoading_ = false;
    }
}

// Dropping the loading flag is what allows another Load of this placement; without it every later
// request would return early.
void VidnetAdsHandler::OnAdFailedToLoad(const std::string& unit, int error, const std::string& message) {
    Log::Info("Vidnet Ads Error loading Ad Unit: {} - {} - {}", unit, error, message);
    if (unit == interstitialAdId) {
        isInterstitialLoaded = false;
        interstitialLoading_ = false;
    } else if (unit == rewardedVideoAdId) {
        isRewardedLoaded = false;
        rewardedLoading_ = false;
    }
}

void VidnetAdsHandler::OnShowFailure(int show, const std::string& unit, int error, const std::string& message) {
    Log::Info("Vidnet Ads Error showing Ad Unit {}: {} - {}", unit, error, message);
    if (unit == interstitialAdId) isInterstitialLoaded = false;
    else if (unit == rewardedVideoAdId) isRewardedLoaded = false;
    if (AdManager* ads = AdManager::Instance()) ads->NoteShowFailed(ADNetWork::VIDNET, show);
}

void VidnetAdsHandler::OnShowStart(int show, const std::string& unit) {
    Log::Info("VIDNETADS {} OnAdOpening", unit);
    if (AdManager* ads = AdManager::Instance()) ads->NoteShowOpened(ADNetWork::VIDNET, show);
}

void VidnetAdsHandler::OnShowComplete(int show, const std::string& unit, int state) {
    AdManager* ads = AdManager::Instance();
    if (!ads) return;
    // The close is reported for both placements and before any reward, with the same show number.
    // The reward step after it is reached by the rewarded unit alone.
    ads->NoteShowClosed(ADNetWork::VIDNET, show);
    if (unit != rewardedVideoAdId) return;
    if (state == static_cast<int>(Sdk::Vidnet::CompletionState::Completed)) ads->PayReward(ADNetWork::VIDNET, show);
    else Log::Info("Vidnet rewarded video ended {}: no reward.", Sdk::Vidnet::CompletionName(static_cast<Sdk::Vidnet::CompletionState>(state)));
}

void VidnetAdsHandler::RequestNewBanner() {
    if (!Allowed()) return;
    AdManager* ads = AdManager::Instance();
    bannerPosition = ads ? ads->PositionBannerSimpleInteger() : 0;
    // A negative code means no matching position, and adpos keeps its last value. For example, -1
    // on the first request leaves it at 0.
    if (int code = SecondaryPositionCode(bannerPosition); code >= 0) adpos = code;
    Sdk::Vidnet::Banner::SetPosition(adpos);
    Ref<VidnetAdsHandler> self = this;
    Sdk::Vidnet::Banner::Load(
        bannerAdID,
        [self] {
            Log::Info("VidnetAds Banner loaded!");
            if (self) self->isBannerLoaded = true;
        },
        [self](const std::string& message) {
            Log::Info("VidnetAds Banner Error: {}", message);
            if (self) self->isBannerLoaded = false;
        });
}

// isBannerShowing changes when the SDK reports the banner shown or hidden, not when this call
// returns.
void VidnetAdsHandler::ShowBanner() {
    Ref<VidnetAdsHandler> self = this;
    Sdk::Vidnet::Banner::Show(
        bannerAdID, [] { Log::Info("VidnetAds Banner Clicked!"); },
        [self] {
            Log::Info("VidnetAds Banner Hiding!");
            if (self) self->isBannerShowing = false;
        },
        [self] {
            Log::Info("VidnetAds Banner Showing!");
            if (self) self->isBannerShowing = true;
        });
}

void VidnetAdsHandler::HideBanner() {
    Sdk::Vidnet::Banner::Hide(false);
    // Cleared at once, without waiting for the hide callback registered in ShowBanner.
    isBannerShowing = false;
}

}  // namespace Orvel
