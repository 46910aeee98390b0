#pragma once
// Two independent banner slots of the primary network. A slot's view is created once, loaded hidden, and
// from then on only shown and hidden; a view whose load failed is loaded again by the next request. A
// slot hears only its current view: events of a view it no longer holds are ignored.
#include <memory>
#include <string>

#include "ads/AdTypes.h"
#include "platform/core/Component.h"
#include "platform/data/Registry.h"

namespace Sdk {
class BannerView;
}

namespace Orvel {

class AdmobHandler;

class AdmobBanner : public Component {
public:
    std::shared_ptr<Sdk::BannerView> bannerView, bannerView02;
    std::string bannerAdID, bannerAdID02;
    std::string bannerName, bannerName02;
    bool isBannerLoaded = false, isBannerLoaded02 = false;
    bool isBannerShowing = false, isBannerShowing02 = false;
    int bannerPosition = 0, bannerPosition02 = 0;  // position integers 1..6
    BannerType bannerType = BannerType::SimpleBanner, bannerType02 = BannerType::SimpleBanner;
    int adpos = 0, adpos02 = 0;  // the SDK's position codes (0 = top)
    Ref<AdmobHandler> admobHandler;

    template <class V> void Fields(V& v) {
        v("bannerAdID", bannerAdID);
        v("bannerAdID02", bannerAdID02);
        v("bannerName", bannerName);
        v("bannerName02", bannerName02);
        v("bannerPosition", bannerPosition);
        v("bannerPosition02", bannerPosition02);
        v("bannerType", bannerType);
        v("bannerType02", bannerType02);
    }
    void Awake() override;

    void SetupBanner(const std::string& adId, const std::string& name, int bannerPos, BannerType type);
    void SetupBanner02(const std::string& adId, const std::string& name, int bannerPos, BannerType type);
    void RequestNewBanner() { Request(1); }
    void RequestNewBanner02() { Request(2); }
    void ShowBanner() { SetVisible(1, true); }
    void ShowBanner02() { SetVisible(2, true); }
    void HideBanner() { SetVisible(1, false); }
    void HideBanner02() { SetVisible(2, false); }
    void DestroyAd1() { Release(1); }
    void DestroyAd2() { Release(2); }
    // Teardown: both views are destroyed and their flags cleared.
    void DestroyBannerAdObject();
    void LogResponseInfo1();
    void LogResponseInfo2();

private:
    void Request(int slot);
    void SetVisible(int slot, bool show);
    void Release(int slot);
};

}  // namespace Orvel
