#pragma once
// The primary network's interstitial: one ad object at a time, one load in flight at a time. A load
// answered after a newer request, or answered twice, is ignored.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/data/Registry.h"

namespace Sdk {
class FullScreenAd;
}

namespace Orvel {

class AdmobHandler;

class AdmobInterstitial : public Component {
public:
    std::shared_ptr<Sdk::FullScreenAd> interstitialAd;
    std::string interstitialAdID;
    std::string interstitialName;
    Ref<AdmobHandler> admobHandler;
    float nextAdRequestTime = 0;
    float maxTimeRequestingNewAd = 120;

    template <class V> void Fields(V& v) {
        v("interstitialAdID", interstitialAdID);
        v("interstitialName", interstitialName);
    }
    void Awake() override;
    void SetupInterstitial(const std::string& adId, const std::string& name) {
        interstitialAdID = adId;
        interstitialName = name;
    }
    void RequestNewAd();
    bool ShowAd();
    void DestroyAd();
    void DestroyInterstitialAdObject();
    // A load asked for and not answered yet (one unanswered for kLoadTimeout seconds counts as lost).
    bool loading() const { return Loading(); }
    // The held ad was asked to show and has not closed or failed yet (a close never heard stops counting
    // after the facade's own limit for a full-screen ad).
    bool onScreen() const;
    static constexpr double kOnScreenLimit = 120.0;
    static constexpr double kLoadTimeout = 30.0;

private:
    void RegisterEventHandlers(const std::shared_ptr<Sdk::FullScreenAd>& ad);
    bool Loading() const;
    int request_ = 0;
    bool loading_ = false;
    double loadStarted_ = 0;
    int onScreenId_ = 0;  // id of the ad on screen, 0 when none
    double shownAt_ = 0;
};

}  // namespace Orvel
