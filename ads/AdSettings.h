/*
 * Keeps the ad settings as plain public members with defaults and offers them by name to a visitor
 * through Fields. AdmobHandler reads them through the facade, picks the Android or iOS member of a
 * pair at run time and copies its id into the ad components.
 */
#pragma once
// The ad configuration of the build: banner positions and every ad unit id per platform. All values are
// scene data.
#include <string>

#include "ads/AdTypes.h"
#include "platform/core/Component.h"
#include "platform/data/Registry.h"

namespace Orvel {

class AdSettings : public Component {
public:
    // One primary-network ad unit of one format on one platform.
    struct AdmobAd {
        // Wrapped in its own record with its own Fields, so a visitor meets it as a nested value
        // and not as a bare string.
        std::string highECPMFloorID;
        template <class V> void Fields(V& v) { v("highECPMFloorID", highECPMFloorID); }
    };

    // The positions here are enumeration values counted from 0. PositionInteger shifts them to
    // 1..6, so the default Bottom (0) becomes 1.
    BannersPosition bannerSimplePosition = BannersPosition::Bottom;
    AdmobAd bannerSimpleAndroid, bannerSimpleIOS;
    BannersPosition bannerSimplePosition02 = BannersPosition::Top;
    AdmobAd bannerSimpleAndroid02, bannerSimpleIOS02;
    BannersPosition bannerRectPosition = BannersPosition::BottomLeft;
    AdmobAd bannerRectAndroid, bannerRectIOS;
    AdmobAd appOpenAndroid, appOpenIOS;
    AdmobAd interstitialAndroid, interstitialIOS;
    AdmobAd rewardedAndroid, rewardedIOS;
    // A single id with no Android and iOS pair, unlike the units above.
    std::string NativeAdanceID;
    // Secondary network: game id, banner, interstitial and rewarded-video placements, taken as one group.
    std::string vidnetAppIDAndroid, vidnetBannerIDAndroid, vidnetInterstitialIDAndroid, vidnetRewardVideoIDAndroid;
    std::string vidnetAppIDIOS, vidnetBannerIDIOS, vidnetInterstitialIDIOS, vidnetRewardVideoIDIOS;

    // Each string is the name under which a visitor sees the member. A new member stays invisible
    // to visitors until it is listed here, and changing a string cuts the link to data stored
    // under the old name.
    template <class V> void Fields(V& v) {
        v("bannerSimplePosition", bannerSimplePosition);
        v("bannerSimpleAndroid", bannerSimpleAndroid);
        v("bannerSimpleIOS", bannerSimpleIOS);
        v("bannerSimplePosition02", bannerSimplePosition02);
        v("bannerSimpleAndroid02", bannerSimpleAndroid02);
        v("bannerSimpleIOS02", bannerSimpleIOS02);
        v("bannerRectPosition", bannerRectPosition);
        v("bannerRectAndroid", bannerRectAndroid);
        v("bannerRectIOS", bannerRectIOS);
        v("appOpenAndroid", appOpenAndroid);
        v("appOpenIOS", appOpenIOS);
        v("interstitialAndroid", interstitialAndroid);
        v("interstitialIOS", interstitialIOS);
        v("rewardedAndroid", rewardedAndroid);
        v("rewardedIOS", rewardedIOS);
        v("NativeAdanceID", NativeAdanceID);
        v("vidnetAppIDAndroid", vidnetAppIDAndroid);
        v("vidnetBannerIDAndroid", vidnetBannerIDAndroid);
        v("vidnetInterstitialIDAndroid", vidnetInterstitialIDAndroid);
        v("vidnetRewardVideoIDAndroid", vidnetRewardVideoIDAndroid);
        v("vidnetAppIDIOS", vidnetAppIDIOS);
        v("vidnetBannerIDIOS", vidnetBannerIDIOS);
        v("vidnetInterstitialIDIOS", vidnetInterstitialIDIOS);
        v("vidnetRewardVideoIDIOS", vidnetRewardVideoIDIOS);
    }
};

}  // namespace Orvel
