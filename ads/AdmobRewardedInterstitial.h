/*
 * Declares a component that holds one rewarded interstitial and offers loading and showing to
 * scenes by name. Its ids come from scene fields or SetupRewarded, and Awake looks for the handler
 * that RequestNewAd checks before it loads.
 */
#pragma once
// The primary network's rewarded interstitial, for scene bindings only: no facade operation uses it.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/data/Registry.h"

namespace Sdk {
class FullScreenAd;
}

namespace Orvel {

class AdmobHandler;

class AdmobRewardedInterstitial : public Component {
public:
    std::shared_ptr<Sdk::FullScreenAd> rewardedInterstitialAd;
    std::string rewardedAdID;
    std::string rewardedName;
    Ref<AdmobHandler> admobHandler;
    float nextAdRequestTime = 0;
    float maxTimeRequestingNewAd = 300;

    template <class V> void Fields(V& v) {
        v("rewardedAdID", rewardedAdID);
        v("rewardedName", rewardedName);
    }
    static void Methods(MethodTable<AdmobRewardedInterstitial>& m) {
        m("RequestNewAd", &AdmobRewardedInterstitial::RequestNewAd);
        m("ShowAd", &AdmobRewardedInterstitial::ShowAdFromButton);
    }
    void Awake() override;
    void SetupRewarded(const std::string& adId, const std::string& name) {
        rewardedAdID = adId;
        rewardedName = name;
    }
    void RequestNewAd();
    bool ShowAd();
    // Drops ShowAd's result, so a button press gives no sign when nothing could be shown.
    void ShowAdFromButton() { ShowAd(); }
    void DestroyAd();
    void DestroyRewardedInterstitialAdObject();

private:
    void RegisterEventHandlers(const std::shared_ptr<Sdk::FullScreenAd>& ad);
    // Number of the newest load; an accepted answer raises it too.
    int request_ = 0;
};

}  // namespace Orvel
