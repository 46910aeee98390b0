/*
 * Loads and shows the primary network's rewarded ad and passes its reward to the facade.
 * RequestNewAd keeps a usable ad while the next one loads, and the load's answer swaps them and
 * sets the handler's ready flag; ShowAd clears the flag and starts the show. The show's events and
 * the reward reach AdManager by ad id alone, so they do not depend on this component still
 * existing.
 */
#include "ads/AdmobRewarded.h"

#include "ads/AdManager.h"
#include "ads/AdmobHandler.h"
#include "platform/core/Log.h"
#include "platform/sdk/MobileAds.h"
#include "platform/sdk/SdkRuntime.h"

namespace Orvel {

RL_COMPONENT(AdmobRewarded, "AdmobRewarded");

// A load started at 200 blocks others until 230; after that RequestNewAd may start a new one,
// whose higher number makes the old answer void.
bool AdmobRewarded::Loading() const { return loading_ && Sdk::Now() - loadStarted_ < kLoadTimeout; }

void AdmobRewarded::Awake() {
    if (!admobHandler) admobHandler = GetComponentInParent<AdmobHandler>();
}

void AdmobRewarded::RequestNewAd() {
    // The ad held now stays usable until a new one replaces it, unless it has been shown already.
    if (rewardedAd && !rewardedAd->CanShowAd()) DestroyAd();
    // Tested after the release above, so a spent ad is let go even while a load is running.
    if (Loading()) return;
    loading_ = true;
    loadStarted_ = Sdk::Now();
    const int request = ++request_;
    Ref<AdmobRewarded> self = this;
    Sdk::FullScreenAd::Load(Sdk::FullScreenFormat::Rewarded, rewardedAdID, AdManager::MakeRequest(),
                            [self, request](std::shared_ptr<Sdk::FullScreenAd> ad, std::optional<Sdk::AdError> error) {
                                if (!self || request != self->request_ || !self->loading_) return;
                                self->loading_ = false;
                                // A failed load leaves the held ad in place, so it can still be
                                // shown.
                                if (error) {
                                    Log::Error("Rewarded ad failed to load an ad with error : {}", error->ToString());
                                    return;
                                }
                                if (!ad) {
                                    if (self->admobHandler) self->admobHandler->IsAnyRewardedAdReady = false;
                                    Log::Error("Unexpected error: Rewarded load event fired with null ad and null error.");
                                    return;
                                }
                                Log::Info("ADMOB {} Loaded", self->rewardedName);
                                if (self->admobHandler) self->admobHandler->IsAnyRewardedAdReady = true;
                                Log::Info("Rewarded ad loaded with response : {}", ad->ResponseInfo());
                                // The old ad is destroyed only now that its replacement is here.
                                if (self->rewardedAd) self->rewardedAd->Destroy();
                                self->rewardedAd = ad;
                                self->RegisterEventHandlers(ad);
                            });
}

// Asks the ad itself and not the handler's flag, since an ad that is held may no longer be
// showable.
bool AdmobRewarded::IsAdAvailable() const { return rewardedAd && rewardedAd->CanShowAd(); }

bool AdmobRewarded::ShowAd() {
    if (!rewardedAd) return false;
    if (!rewardedAd->CanShowAd()) {
        Log::Error("Rewarded ad is not ready yet.");
        return false;
    }
    Log::Info("Showing rewarded ad.");
    // Copied out because the reward callback may run after rewardedAd has been replaced or reset.
    const int id = rewardedAd->id();
    if (AdManager* ads = AdManager::Instance()) ads->NoteShowRequested(ADNetWork::ADMOB, id);
    // The ad is used up by this show.
    if (admobHandler) admobHandler->IsAnyRewardedAdReady = false;
    rewardedAd->Show([id](const Sdk::Reward& r) {
        Log::Info("Rewarded ad granted a reward: {} {}", r.amount, r.type);
        if (AdManager* ads = AdManager::Instance()) ads->PayReward(ADNetWork::ADMOB, id);
    });
    return true;
}

void AdmobRewarded::RegisterEventHandlers(const std::shared_ptr<Sdk::FullScreenAd>& ad) {
    const int id = ad->id();
    ad->OnAdPaid = [](const Sdk::AdValue& v) { Log::Info("Rewarded ad paid {} {}.", v.valueMicros, v.currencyCode); };
    ad->OnAdImpressionRecorded = [] { Log::Info("Rewarded ad recorded an impression."); };
    ad->OnAdClicked = [] { Log::Info("Rewarded ad was clicked."); };
    ad->OnAdFullScreenContentOpened = [id] {
        Log::Info("Rewarded ad full screen content opened.");
        if (AdManager* ads = AdManager::Instance()) ads->NoteShowOpened(ADNetWork::ADMOB, id);
    };
    // Closing only reports to the facade: the spent ad stays held until RequestNewAd finds that it
    // cannot be shown, or DestroyAd is called.
    ad->OnAdFullScreenContentClosed = [id] {
        Log::Info("Rewarded ad full screen content closed.");
        if (AdManager* ads = AdManager::Instance()) ads->NoteShowClosed(ADNetWork::ADMOB, id);
    };
    ad->OnAdFullScreenContentFailed = [id](const Sdk::AdError& e) {
        Log::Error("Rewarded ad failed to open full screen content with error : {}", e.ToString());
        if (AdManager* ads = AdManager::Instance()) ads->NoteShowFailed(ADNetWork::ADMOB, id);
    };
}

void AdmobRewarded::DestroyAd() {
    if (!rewardedAd) return;
    Log::Info("Destroying rewarded ad.");
    rewardedAd->Destroy();
    rewardedAd.reset();
    if (admobHandler) admobHandler->IsAnyRewardedAdReady = false;
}

void AdmobRewarded::DestroyRewardedAdObject() {
    DestroyAd();
    loading_ = false;
    // Clearing loading_ is not enough: a new load sets it again, and then only the number tells
    // the old answer from the new one.
    ++request_;
}

}  // namespace Orvel
