#pragma once
// The secondary (video) network: initialisation once consent allows it (one request in flight), one
// interstitial placement and one rewarded-video placement, and a banner. A rewarded video pays only when
// the player watched it to the end; a skipped video, or one whose end the SDK cannot tell, pays nothing.
#include <string>

#include "platform/core/Component.h"
#include "platform/data/Registry.h"

namespace Orvel {

class VidnetAdsHandler : public Component {
public:
    std::string appId, bannerAdID, interstitialAdId, rewardedVideoAdId;
    bool isInterstitialLoaded = false;
    bool isRewardedLoaded = false;
    bool isBannerLoaded = false, isBannerShowing = false;
    int bannerPosition = 0;
    int adpos = 0;  // the SDK's banner position code (0 = top left)

    template <class V> void Fields(V& v) {
        v("appId", appId);
        v("bannerAdID", bannerAdID);
        v("interstitialAdId", interstitialAdId);
        v("rewardedVideoAdId", rewardedVideoAdId);
    }

    void SetupAdIds();
    void InitVidnetAds();
    void RequestNewInterstitial();
    void RequestNewRewardedAd();
    bool ShowInterstitialAd();
    bool ShowRewardedAd();
    void RequestNewBanner();
    void ShowBanner();
    void HideBanner();
    // A rewarded load asked for and not answered yet.
    bool rewardedLoading() const { return rewardedLoading_; }

    // Listener callbacks of the SDK.
    void OnInitializationComplete();
    void OnInitializationFailed(int error, const std::string& message);
    void OnAdLoaded(const std::string& unit);
    void OnAdFailedToLoad(const std::string& unit, int error, const std::string& message);
    void OnShowFailure(int show, const std::string& unit, int error, const std::string& message);
    void OnShowStart(int show, const std::string& unit);
    void OnShowComplete(int show, const std::string& unit, int state);

private:
    bool Show(const std::string& unit, bool& loaded);
    void Load(const std::string& unit);
    bool initInFlight_ = false;
    bool interstitialLoading_ = false, rewardedLoading_ = false;
    int shows_ = 0;  // each show gets its own number, so a duplicate completion pays nothing
};

}  // namespace Orvel
