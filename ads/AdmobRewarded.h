#pragma once
// The primary network's rewarded ad. A reward is handed to the facade, which pays it once per ad.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/data/Registry.h"

namespace Sdk {
class FullScreenAd;
}

namespace Orvel {

class AdmobHandler;

class AdmobRewarded : public Component {
public:
    std::shared_ptr<Sdk::FullScreenAd> rewardedAd;
    std::string rewardedAdID;
    std::string rewardedName;
    Ref<AdmobHandler> admobHandler;
    float nextAdRequestTime = 0;
    float maxTimeRequestingNewAd = 300;

    template <class V> void Fields(V& v) {
        v("rewardedAdID", rewardedAdID);
        v("rewardedName", rewardedName);
    }
    void Awake() override;
    void SetupRewarded(const std::string& adId, const std::string& name) {
        rewardedAdID = adId;
        rewardedName = name;
    }
    void RequestNewAd();
    bool ShowAd();
    bool IsAdAvailable() const;
    void DestroyAd();
    void DestroyRewardedAdObject();
    // A load asked for and not answered yet (one unanswered for kLoadTimeout seconds counts as lost).
    bool loading() const { return Loading(); }
    static constexpr double kLoadTimeout = 30.0;

private:
    void RegisterEventHandlers(const std::shared_ptr<Sdk::FullScreenAd>& ad);
    bool Loading() const;
    int request_ = 0;
    bool loading_ = false;
    double loadStarted_ = 0;
};

}  // namespace Orvel
