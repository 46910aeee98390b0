#pragma once
// Button operations through which scenes call the facade without code of their own.
#include "platform/core/Component.h"
#include "platform/data/Registry.h"

namespace Orvel {

class AdsShowing : public Component {
public:
    static void Methods(MethodTable<AdsShowing>& m);
    void pausebbb();
    void resume();
    void ShowBanner_Menu();
    void HideBanner_Menu();
    void ShowBanner_Gameplay();
    void HideBanner_GamePlay();
    void ShowBanner_Rect();
    void HideBanner_Rect();
    void LoadAppopen();
    void ShowAppopen();
    void LoadInit();
    // Starts the interstitial sequence; debug builds then open the SDK's ad-debugging overlay.
    void ShowInit();
    void LoadRewarded();
    void ShowRewarded();
    void LoadRewinit() {}
    void ShowRewinit() {}
    void ShowNativeSmall();
    void ShowNativeMedium();
    void ShowNAtiveLarge();
    void HideNativeSmall();
    void HideNativeMedium();
    void HideNAtiveLarge();
};

}  // namespace Orvel
