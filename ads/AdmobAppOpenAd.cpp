/*
 * Loads, keeps and shows one app-open ad at a time. RequestNewAd starts a load, and its callback
 * stores the ad, marks it ready here and on the AdmobHandler, and attaches the event handlers.
 * ShowAdIfAvailable then checks age and readiness before showing, and the ad's events are passed
 * to the AdManager under the ad's id. A request number ties each answer to the load that asked for
 * it.
 */
#include "ads/AdmobAppOpenAd.h"

#include "ads/AdManager.h"
#include "ads/AdmobHandler.h"
#include "platform/core/Log.h"
#include "platform/sdk/MobileAds.h"
#include "platform/sdk/SdkRuntime.h"

namespace Orvel {

RL_COMPONENT(AdmobAppOpenAd, "AdmobAppOpenAd");

// A load without an answer stops counting after kLoadTimeout: one started at second 10 blocks new
// requests until second 40, then another may start.
bool AdmobAppOpenAd::Loading() const { return loading_ && Sdk::Now() - loadStarted_ < kLoadTimeout; }

void AdmobAppOpenAd::Awake() {
    // A handler assigned beforehand is kept.
    if (!admobHandler) admobHandler = GetComponentInParent<AdmobHandler>();
}

void AdmobAppOpenAd::RequestNewAd() {
    if (Loading()) return;
    loading_ = true;
    loadStarted_ = Sdk::Now();
    // Numbers the load so that its answer can be told from that of a later one.
    const int request = ++request_;
    Ref<AdmobAppOpenAd> self = this;
    Sdk::FullScreenAd::Load(Sdk::FullScreenFormat::AppOpen, appopenAdID, AdManager::MakeRequest(),
                            [self, request](std::shared_ptr<Sdk::FullScreenAd> ad, std::optional<Sdk::AdError> error) {
                                // Drops the answer if the component is gone, the load was
                                // superseded or torn down, or it was already answered. If load 1
                                // times out and load 2 starts, request_ is 2 and a late answer to
                                // load 1 ends here.
                                if (!self || request != self->request_ || !self->loading_) return;
                                // Cleared before the outcome is examined, so a failed load does
                                // not hold up the next request until the timeout.
                                self->loading_ = false;
                                if (error) {
                                    Log::Error("App open ad failed to load an ad with error : {}", error->ToString());
                                    return;
                                }
                                if (!ad) {
                                    self->IsLoaded = false;
                                    if (self->admobHandler) self->admobHandler->IsAnyAppOpenAdReady = false;
                                    Log::Error("Unexpected error: App open ad load event fired with  null ad and null error.");
                                    return;
                                }
                                // The ad being replaced is destroyed before its last reference
                                // here is overwritten.
                                if (self->appOpenAd) self->appOpenAd->Destroy();
                                self->appOpenAd = ad;
                                self->loadTime = Sdk::Now();
                                Log::Info("ADMOB {} loaded", self->appopenAdName);
                                self->IsLoaded = true;
                                if (self->admobHandler) self->admobHandler->IsAnyAppOpenAdReady = true;
                                Log::Info("App open ad loaded with response : {}", ad->ResponseInfo());
                                self->RegisterEventHandlers(ad);
                            });
}

void AdmobAppOpenAd::ShowAdIfAvailable() {
    // An ad older than TIMEOUT is stale: it is dropped rather than shown.
    if (appOpenAd && Sdk::Now() - loadTime > TIMEOUT) {
        DestroyAd();
        IsLoaded = false;
    }
    if (!appOpenAd || !appOpenAd->CanShowAd()) {
        Log::Error("App open ad is not ready yet.");
        return;
    }
    Log::Info("Showing app open ad.");
    // Announced before Show, so the manager has the id before the opened, closed or failed event
    // can report it.
    if (AdManager* ads = AdManager::Instance()) ads->NoteShowRequested(ADNetWork::ADMOB, appOpenAd->id());
    appOpenAd->Show();
    IsLoaded = false;  // shown: the next return needs a new ad
}

void AdmobAppOpenAd::RegisterEventHandlers(const std::shared_ptr<Sdk::FullScreenAd>& ad) {
    // The handlers capture the id and not the shared pointer; an ad holding a pointer to itself in
    // its own callbacks would never be freed.
    const int id = ad->id();
    ad->OnAdPaid = [](const Sdk::AdValue& v) { Log::Info("App open ad paid {} {}.", v.valueMicros, v.currencyCode); };
    ad->OnAdImpressionRecorded = [] { Log::Info("App open ad recorded an impression."); };
    ad->OnAdClicked = [] { Log::Info("App open ad was clicked."); };
    ad->OnAdFullScreenContentOpened = [id] {
        Log::Info("App open ad full screen content opened.");
        if (AdManager* ads = AdManager::Instance()) ads->NoteShowOpened(ADNetWork::ADMOB, id);
    };
    ad->OnAdFullScreenContentClosed = [id] {
        Log::Info("App open ad full screen content closed.");
        if (AdManager* ads = AdManager::Instance()) ads->NoteShowClosed(ADNetWork::ADMOB, id);
    };
    ad->OnAdFullScreenContentFailed = [id](const Sdk::AdError& e) {
        Log::Error("App open ad failed to open full screen content with error : {}", e.ToString());
        if (AdManager* ads = AdManager::Instance()) ads->NoteShowFailed(ADNetWork::ADMOB, id);
    };
}

void AdmobAppOpenAd::DestroyAd() {
    // Makes a repeated call harmless, since the pointer is reset below.
    if (!appOpenAd) return;
    Log::Info("Destroying app open ad.");
    appOpenAd->Destroy();
    appOpenAd.reset();
}

void AdmobAppOpenAd::DestroyAppOpenAdObject() {
    DestroyAd();
    IsLoaded = false;
    loading_ = false;
    // Makes the answer to a load still in flight stale, so it cannot bring an ad back after
    // teardown.
    ++request_;
    if (admobHandler) admobHandler->IsAnyAppOpenAdReady = false;
}

}  // namespace Orvel
