#pragma once
// The ad facade: the one object the game talks to for banners, interstitials and rewarded ads. Its scene
// object survives scene loads, so the flag below carries the menu's wish from one scene to the next.
//
// The networks behind it are not built yet: every operation is declared with the signature its callers
// use and does nothing (no log line, default results), so the game flow around it can be written and
// tested now. Game code reaches it through Singleton<AdManager>::Instance() and skips the call when no
// facade exists (a scene started on its own in a test or a headless run has none).
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace Orvel {

class AdManager : public Singleton<AdManager> {
public:
    // Set by the next and home buttons of the level-result panels; the menu opens in the garage when set.
    bool ShowGarage = false;

    template <class V> void Fields(V& v) { v("ShowGarage", ShowGarage); }
    static void Methods(MethodTable<AdManager>& m) {
        m("ShowBanner", &AdManager::ShowBanner);
        m("ShowBanner02", &AdManager::ShowBanner02);
        m("HideBanner", &AdManager::HideBanner);
        m("HideBanner02", &AdManager::HideBanner02);
        m("ShowAdmobBannerRectangle", &AdManager::ShowAdmobBannerRectangle);
        m("HideAdmobBannerRectangle", &AdManager::HideAdmobBannerRectangle);
        m("RequestInterstitial", &AdManager::RequestInterstitial);
        m("ExecuteSequence_Interstitial", &AdManager::ExecuteSequence_Interstitial);
        m("ExecuteSequence_Rewarded", &AdManager::ExecuteSequence_Rewarded);
    }

    // The facade keeps its object across scene loads and clears the garage flag; unlike the generic base it
    // destroys no duplicates.
    void Awake() override;

    // True once the configured release date has been reached; until then no ad is shown.
    bool ShowAdsForTimeCheck() const { return false; }
    void ShowBanner() {}
    void ShowBanner02() {}
    void HideBanner() {}
    void HideBanner02() {}
    void ShowAdmobBannerRectangle() {}
    void HideAdmobBannerRectangle() {}
    void RequestInterstitial() {}
    void ExecuteSequence_Interstitial(int sequence) {}
    void ExecuteSequence_Rewarded(int sequence) {}
};

}  // namespace Orvel
