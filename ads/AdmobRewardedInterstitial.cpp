/*
 * Loads a rewarded interstitial, shows it and passes its reward to the facade. RequestNewAd works
 * only once the facade allows requests and the handler is initialised; the answer stores the ad
 * and attaches its handlers, and ShowAd then needs a showable ad and no other full-screen ad in
 * the way. Show events and the reward go to AdManager under the same ad id that ShowAd noted
 * beforehand.
 */
#include "ads/AdmobRewardedInterstitial.h"

#include "ads/AdManager.h"
#include "ads/AdmobHandler.h"
#include "platform/core/Log.h"
#include "platform/sdk/MobileAds.h"

namespace Orvel {

RL_COMPONENT(AdmobRewardedInterstitial, "AdmobRewardedInterstitial");

void AdmobRewardedInterstitial::Awake() {
    if (!admobHandler) admobHandler = GetComponentInParent<AdmobHandler>();
}

void AdmobRewardedInterstitial::RequestNewAd() {
    AdManager* ads = AdManager::Instance();
    // A request made too early is dropped without asking for initialisation, so the caller has to
    // ask again later.
    if (!ads || !ads->CanRequestAds() || !admobHandler || !admobHandler->isInitialized) return;
    // Loads are not limited to one at a time; the newest wins. With requests 1 and 2 under way,
    // answer 1 finds request_ at 2 and is ignored.
    const int request = ++request_;
    Ref<AdmobRewardedInterstitial> self = this;
    Sdk::FullScreenAd::Load(Sdk::FullScreenFormat::RewardedInterstitial, rewardedAdID, AdManager::MakeRequest(),
                            [self, request](std::shared_ptr<Sdk::FullScreenAd> ad, std::optional<Sdk::AdError> error) {
                                if (!self || request != self->request_) return;
                                // Raised before the error checks, so a failed answer uses up its
                                // number too: after answer 2, request_ is 3 and a repeat of 2 no
                                // longer matches.
                                ++self->request_;  // a second answer is ignored
                                if (ad) Log::Info("ADMOB {} loaded", self->rewardedName);
                                else Log::Info("ADMOB {} not loaded", self->rewardedName);
                                if (error) {
                                    Log::Error("Rewarded interstitial ad failed to load an ad with error : {}", error->ToString());
                                    return;
                                }
                                if (!ad) {
                                    self->rewardedInterstitialAd.reset();
                                    Log::Error("Unexpected error: Rewarded interstitial load event fired with null ad and null error.");
                                    return;
                                }
                                Log::Info("Rewarded interstitial ad loaded with response : {}", ad->ResponseInfo());
                                self->rewardedInterstitialAd = ad;
                                self->RegisterEventHandlers(ad);
                            });
}

bool AdmobRewardedInterstitial::ShowAd() {
    if (!rewardedInterstitialAd || !rewardedInterstitialAd->CanShowAd()) return false;
    AdManager* ads = AdManager::Instance();
    // Without a facade this check is skipped and the ad may still show.
    if (ads && (ads->sequenceRunning() || !ads->AppOpenAllowed())) return false;  // another full-screen ad runs
    const int id = rewardedInterstitialAd->id();
    if (ads) ads->NoteShowRequested(ADNetWork::ADMOB, id);
    // The callback holds copies of id and name and not the component, so the reward is still
    // passed on if this object is destroyed during the show.
    const std::string name = rewardedName;
    rewardedInterstitialAd->Show([id, name](const Sdk::Reward& r) {
        if (AdManager* a = AdManager::Instance()) a->PayReward(ADNetWork::ADMOB, id);
        Log::Info("ADMOB {} OnUserEarnedReward: {}", name, r.amount);
    });
    return true;
}

void AdmobRewardedInterstitial::RegisterEventHandlers(const std::shared_ptr<Sdk::FullScreenAd>& ad) {
    const int id = ad->id();
    ad->OnAdPaid = [](const Sdk::AdValue& v) { Log::Info("Rewarded interstitial ad paid {} {}.", v.valueMicros, v.currencyCode); };
    ad->OnAdImpressionRecorded = [] { Log::Info("Rewarded interstitial ad recorded an impression."); };
    ad->OnAdClicked = [] { Log::Info("Rewarded interstitial ad was clicked."); };
    ad->OnAdFullScreenContentOpened = [id] {
        Log::Info("Rewarded interstitial ad full screen content opened.");
        if (AdManager* ads = AdManager::Instance()) ads->NoteShowOpened(ADNetWork::ADMOB, id);
    };
    // The close is only reported; no new load starts here, so the next ad needs another
    // RequestNewAd.
    ad->OnAdFullScreenContentClosed = [id] {
        Log::Info("Rewarded interstitial ad full screen content closed.");
        if (AdManager* ads = AdManager::Instance()) ads->NoteShowClosed(ADNetWork::ADMOB, id);
    };
    ad->OnAdFullScreenContentFailed = [id](const Sdk::AdError& e) {
        Log::Error("Rewarded interstitial ad failed to open full screen content with error : {}", e.ToString());
        if (AdManager* ads = AdManager::Instance()) ads->NoteShowFailed(ADNetWork::ADMOB, id);
    };
}

// Does nothing when no ad is held, so it can be called twice.
void AdmobRewardedInterstitial::DestroyAd() {
    if (!rewardedInterstitialAd) return;
    Log::Info("Destroying rewarded interstitial ad.");
    rewardedInterstitialAd->Destroy();
    rewardedInterstitialAd.reset();
}

void AdmobRewardedInterstitial::DestroyRewardedInterstitialAdObject() { DestroyAd(); }

}  // namespace Orvel
