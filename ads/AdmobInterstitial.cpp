/*
 * Loads, shows and releases the primary network's interstitial for AdmobHandler. RequestNewAd
 * starts a load, its answer stores the ad and sets the handler's ready flag, ShowAd puts the ad on
 * screen, and the closed handler destroys it, asks the facade for the next one and brings the
 * banners back. The request number and loading_ decide whether an answer still counts, while
 * onScreenId_ keeps a request from destroying an ad the player is looking at.
 */
#include "ads/AdmobInterstitial.h"

#include "ads/AdManager.h"
#include "ads/AdmobHandler.h"
#include "platform/core/Log.h"
#include "platform/sdk/MobileAds.h"
#include "platform/sdk/SdkRuntime.h"

namespace Orvel {

RL_COMPONENT(AdmobInterstitial, "AdmobInterstitial");

// The time check frees a load whose answer never comes: started at 100, it counts as running at
// 129.9 and as lost at 130. loading_ itself stays true, so a late answer is still taken if no
// newer request was made.
bool AdmobInterstitial::Loading() const { return loading_ && Sdk::Now() - loadStarted_ < kLoadTimeout; }

void AdmobInterstitial::Awake() {
    if (!admobHandler) admobHandler = GetComponentInParent<AdmobHandler>();
}

void AdmobInterstitial::RequestNewAd() {
    if (Loading()) return;  // one load at a time
    // An ad on screen is not destroyed under the player (a scene that starts behind it asks for the next
    // one): its closed handler releases it and asks again.
    if (onScreen()) return;
    if (interstitialAd) DestroyAd();
    loading_ = true;
    loadStarted_ = Sdk::Now();
    // The answer carries the number of its own request: if load 4 times out and load 5 starts,
    // answer 4 finds request_ at 5 and is dropped.
    const int request = ++request_;
    Ref<AdmobInterstitial> self = this;
    Sdk::FullScreenAd::Load(Sdk::FullScreenFormat::Interstitial, interstitialAdID, AdManager::MakeRequest(),
                            [self, request](std::shared_ptr<Sdk::FullScreenAd> ad, std::optional<Sdk::AdError> error) {
                                // A component that is gone, a newer request, or an answer heard before.
                                if (!self || request != self->request_ || !self->loading_) return;
                                self->loading_ = false;
                                if (error) {
                                    Log::Error("Interstitial ad failed to load an ad with error : {}", error->ToString());
                                    return;
                                }
                                if (!ad) {
                                    Log::Error("Unexpected error: Interstitial load event fired with null ad and null error.");
                                    if (self->admobHandler) self->admobHandler->IsAnyInterstitialAdReady = false;
                                    return;
                                }
                                Log::Info("ADMOB {}: Loaded", self->interstitialName);
                                if (self->admobHandler) self->admobHandler->IsAnyInterstitialAdReady = true;
                                Log::Info("Interstitial ad loaded with response : {}", ad->ResponseInfo());
                                self->interstitialAd = ad;
                                self->RegisterEventHandlers(ad);
                            });
}

// The limit keeps a close that is never heard from blocking requests for good: an ad shown at 500
// stops counting at 620.
bool AdmobInterstitial::onScreen() const { return onScreenId_ != 0 && Sdk::Now() - shownAt_ < kOnScreenLimit; }

bool AdmobInterstitial::ShowAd() {
    if (!interstitialAd) return false;
    if (!interstitialAd->CanShowAd()) {
        Log::Error("Interstitial ad is not ready yet.");
        return false;
    }
    Log::Info("Showing interstitial ad.");
    if (AdManager* ads = AdManager::Instance()) ads->NoteShowRequested(ADNetWork::ADMOB, interstitialAd->id());
    // The id is noted before Show, so a handler that runs during Show already finds it in
    // onScreenId_.
    onScreenId_ = interstitialAd->id();
    shownAt_ = Sdk::Now();
    interstitialAd->Show();
    return true;
}

void AdmobInterstitial::RegisterEventHandlers(const std::shared_ptr<Sdk::FullScreenAd>& ad) {
    Ref<AdmobInterstitial> self = this;
    // The handlers keep the id and not the ad: they are stored on the ad, and a shared_ptr to it
    // inside them could keep it alive through a cycle.
    const int id = ad->id();
    ad->OnAdPaid = [](const Sdk::AdValue& v) { Log::Info("Interstitial ad paid {} {}.", v.valueMicros, v.currencyCode); };
    ad->OnAdImpressionRecorded = [] { Log::Info("Interstitial ad recorded an impression."); };
    ad->OnAdClicked = [] { Log::Info("Interstitial ad was clicked."); };
    ad->OnAdFullScreenContentOpened = [id] {
        Log::Info("Interstitial ad full screen content opened.");
        if (AdManager* ads = AdManager::Instance()) ads->NoteShowOpened(ADNetWork::ADMOB, id);
    };
    ad->OnAdFullScreenContentClosed = [self, id] {
        Log::Info("Interstitial ad full screen content closed.");
        // Cleared first, because RequestNewAd turns a request away while onScreen() is true; the
        // id test leaves a newer ad's mark alone when an old ad closes late.
        if (self && self->onScreenId_ == id) self->onScreenId_ = 0;
        AdManager* ads = AdManager::Instance();
        if (ads) ads->NoteShowClosed(ADNetWork::ADMOB, id);
        if (!self || !self->interstitialAd || self->interstitialAd->id() != id) return;  // heard before
        self->DestroyAd();
        if (ads) ads->RequestInterstitial();
        if (self->admobHandler) self->admobHandler->ShowBannersAgainAfterAppopen();
    };
    // A failed show keeps the ad object, which the next RequestNewAd destroys before it loads.
    ad->OnAdFullScreenContentFailed = [self, id](const Sdk::AdError& e) {
        Log::Error("Interstitial ad failed to open full screen content with error : {}", e.ToString());
        if (self && self->onScreenId_ == id) self->onScreenId_ = 0;
        if (AdManager* ads = AdManager::Instance()) ads->NoteShowFailed(ADNetWork::ADMOB, id);
    };
}

void AdmobInterstitial::DestroyAd() {
    if (!interstitialAd) return;
    Log::Info("Destroying interstitial ad.");
    interstitialAd->Destroy();
    interstitialAd.reset();
}

void AdmobInterstitial::DestroyInterstitialAdObject() {
    onScreenId_ = 0;
    DestroyAd();
    loading_ = false;
    ++request_;  // a load still on its way is no longer wanted
    if (admobHandler) admobHandler->IsAnyInterstitialAdReady = false;
}

}  // namespace Orvel
