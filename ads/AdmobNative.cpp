/*
 * Shows a native ad held by the facade in this object's widgets. OnEnable picks the ad that
 * matches _Type, if the facade says it is loaded, and DisplayAd copies its colours and texts into
 * the widgets and registers their game objects with the ad. An ad that loads later is not seen by
 * OnEnable until the view is enabled again.
 */
#include "ads/AdmobNative.h"

#include "ads/AdManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/sdk/MobileAds.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Orvel {

RL_COMPONENT(AdmobNative, "AdmobNative");

void AdmobNative::Awake() {
    // The first view to wake becomes Instance; later ones leave it as it is.
    if (!Instance) Instance = this;
}

void AdmobNative::OnEnable() {
    AdManager* ads = AdManager::Instance();
    if (!ads) return;
    switch (_Type) {
        case NativeAdTYpe::Native_Small:
            if (ads->nativeAdLoaded_small) DisplayAd(ads->nativeAd_Small);
            break;
        case NativeAdTYpe::Native_Med:
            if (ads->nativeAdLoaded_med) DisplayAd(ads->nativeAd_Med);
            break;
        case NativeAdTYpe::Native_Large:
            if (ads->nativeAdLoaded_large) DisplayAd(ads->nativeAd_Large);
            break;
    }
}

void AdmobNative::DisplayAd(const std::shared_ptr<Sdk::NativeAd>& ad) {
    // Reset before the null check, so a call without an ad leaves the count at 0.
    failed_ = 0;
    if (!ad) return;
    if (!ad->images.empty() && BodyImage) {
        BodyImage->color = ad->images.front();
        ad->RegisterImageGameObjects({BodyImage->gameObject()});
    }
    if (adIcon) adIcon->color = ad->icon;
    if (adChoices) adChoices->color = ad->adChoicesLogo;
    if (adHeadline) adHeadline->text = ad->headline;
    if (adAdvertiser) adAdvertiser->text = ad->advertiser;
    if (adCallToAction) adCallToAction->text = ad->callToAction;
    // Each registration the SDK refuses is tried once more.
    auto twice = [this](auto&& reg, Component* widget, const char* what) {
        if (!widget) return;
        // The second call runs only if the first returns false: refused then accepted leaves
        // failed_ alone, refused twice adds 1, so the five calls below give 0 to 5.
        if (reg(widget->gameObject()) || reg(widget->gameObject())) return;
        ++failed_;
        Log::Warning("Native ad: the {} view could not be registered.", what);
    };
    twice([&](GameObject* g) { return ad->RegisterIconImageGameObject(g); }, adIcon.get(), "icon");
    twice([&](GameObject* g) { return ad->RegisterAdChoicesLogoGameObject(g); }, adChoices.get(), "ad-choices");
    twice([&](GameObject* g) { return ad->RegisterHeadlineTextGameObject(g); }, adHeadline.get(), "headline");
    twice([&](GameObject* g) { return ad->RegisterCallToActionGameObject(g); }, adCallToAction.get(), "call-to-action");
    twice([&](GameObject* g) { return ad->RegisterAdvertiserTextGameObject(g); }, adAdvertiser.get(), "advertiser");
}

}  // namespace Orvel
