#pragma once
// The primary network's app-open ad, shown when the player returns to the game. A loaded ad expires
// after TIMEOUT and is then not shown; a shown ad is no longer loaded.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/data/Registry.h"

namespace Sdk {
class FullScreenAd;
}

namespace Orvel {

class AdmobHandler;

class AdmobAppOpenAd : public Component {
public:
    std::string appopenAdID;
    std::string appopenAdName;
    std::shared_ptr<Sdk::FullScreenAd> appOpenAd;
    double loadTime = 0;                       // real seconds of the run when appOpenAd loaded
    double TIMEOUT = 4 * 3600.0;               // lifetime of a loaded ad, seconds
    bool IsLoaded = false;
    Ref<AdmobHandler> admobHandler;

    template <class V> void Fields(V& v) {
        v("appopenAdID", appopenAdID);
        v("appopenAdName", appopenAdName);
    }
    void Awake() override;
    void SetupAppOpenAd(const std::string& adId, const std::string& name) {
        appopenAdID = adId;
        appopenAdName = name;
    }
    void RequestNewAd();
    void ShowAdIfAvailable();
    void DestroyAd();
    void DestroyAppOpenAdObject();
    static constexpr double kLoadTimeout = 30.0;

private:
    void RegisterEventHandlers(const std::shared_ptr<Sdk::FullScreenAd>& ad);
    bool Loading() const;
    int request_ = 0;
    bool loading_ = false;
    double loadStarted_ = 0;
};

}  // namespace Orvel
