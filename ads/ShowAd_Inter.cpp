/*
 * Requests an interstitial at once but shows it by a delayed call, which looks the facade up again
 * in case it has gone.
 */
#include "ads/ShowAd_Inter.h"

#include "ads/AdManager.h"

namespace Orvel {

RL_COMPONENT(ShowAd_Inter, "ShowAd_Inter");

void ShowAd_Inter::Start() {
    AdManager* ads = AdManager::Instance();
    if (!ads || !ads->ShowAdsForTimeCheck()) return;
    ads->ShowBanner02();
    ads->RequestInterstitial();
    Invoke(&ShowAd_Inter::ShowAd, 2.0f);
}

void ShowAd_Inter::ShowAd() {
    if (AdManager* ads = AdManager::Instance()) ads->ExecuteSequence_Interstitial(0);
}

}  // namespace Orvel
