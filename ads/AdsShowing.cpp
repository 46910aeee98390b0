/*
 * Forwards named button operations to AdManager or, for app-open ads, to its AdmobHandler, and
 * stops or restarts game time. The ad operations look up the facade at each call and do nothing
 * when there is none, so a button can be pressed in a scene that has no ads set up. No state is
 * kept here; what is loaded or on screen is left to the facade and the handler.
 */
#include "ads/AdsShowing.h"

#include "ads/AdManager.h"
#include "ads/AdmobHandler.h"
#include "platform/core/Engine.h"
#include "platform/sdk/MobileAds.h"

namespace Orvel {

RL_COMPONENT(AdsShowing, "AdsShowing");

namespace {
// Looked up afresh at each call, so no pointer is kept to a facade that may be gone.
AdManager* Ads() { return AdManager::Instance(); }
}  // namespace

// The strings are the names a binding uses, odd spellings included, so a C++ method can be renamed
// but its string must stay.
void AdsShowing::Methods(MethodTable<AdsShowing>& m) {
    m("pausebbb", &AdsShowing::pausebbb);
    m("resume", &AdsShowing::resume);
    m("ShowBanner_Menu", &AdsShowing::ShowBanner_Menu);
    m("HideBanner_Menu", &AdsShowing::HideBanner_Menu);
    m("ShowBanner_Gameplay", &AdsShowing::ShowBanner_Gameplay);
    m("HideBanner_GamePlay", &AdsShowing::HideBanner_GamePlay);
    m("ShowBanner_Rect", &AdsShowing::ShowBanner_Rect);
    m("HideBanner_Rect", &AdsShowing::HideBanner_Rect);
    m("LoadAppopen", &AdsShowing::LoadAppopen);
    m("ShowAppopen", &AdsShowing::ShowAppopen);
    m("LoadInit", &AdsShowing::LoadInit);
    m("ShowInit", &AdsShowing::ShowInit);
    m("LoadRewarded", &AdsShowing::LoadRewarded);
    m("ShowRewarded", &AdsShowing::ShowRewarded);
    m("LoadRewinit", &AdsShowing::LoadRewinit);
    m("ShowRewinit", &AdsShowing::ShowRewinit);
    m("ShowNativeSmall", &AdsShowing::ShowNativeSmall);
    m("ShowNativeMedium", &AdsShowing::ShowNativeMedium);
    m("ShowNAtiveLarge", &AdsShowing::ShowNAtiveLarge);
    m("HideNativeSmall", &AdsShowing::HideNativeSmall);
    m("HideNativeMedium", &AdsShowing::HideNativeMedium);
    m("HideNAtiveLarge", &AdsShowing::HideNAtiveLarge);
}

void AdsShowing::pausebbb() { Time::SetTimeScale(0); }
// Sets the scale to 1 and not to its earlier value: a game at 0.5 that is paused and resumed runs
// at 1.
void AdsShowing::resume() { Time::SetTimeScale(1); }
void AdsShowing::ShowBanner_Menu() {
    if (auto* a = Ads()) a->ShowBanner();
}
void AdsShowing::HideBanner_Menu() {
    if (auto* a = Ads()) a->HideBanner();
}
// The gameplay pair drives the facade's 02 banner, apart from the one the menu pair uses.
void AdsShowing::ShowBanner_Gameplay() {
    if (auto* a = Ads()) a->ShowBanner02();
}
void AdsShowing::HideBanner_GamePlay() {
    if (auto* a = Ads()) a->HideBanner02();
}
void AdsShowing::ShowBanner_Rect() {
    if (auto* a = Ads()) a->ShowAdmobBannerRectangle();
}
void AdsShowing::HideBanner_Rect() {
    if (auto* a = Ads()) a->HideAdmobBannerRectangle();
}
void AdsShowing::LoadAppopen() {
    if (auto* a = Ads(); a && a->admobHandler) a->admobHandler->RequestNewAppOpenAd();
}
void AdsShowing::ShowAppopen() {
    // The facade's leave is asked only for showing; loading above needs just the handler.
    if (auto* a = Ads(); a && a->admobHandler && a->AppOpenAllowed()) a->admobHandler->ShowAppOpenAd();
}
void AdsShowing::LoadInit() {
    if (auto* a = Ads()) a->RequestInterstitial();
}
void AdsShowing::ShowInit() {
    auto* a = Ads();
    // Leaves before the debug overlay too, which therefore needs a facade to open.
    if (!a) return;
    a->RequestInterstitial();
    a->ExecuteSequence_Interstitial(0);
#ifndef NDEBUG
    // The ad-debugging overlay is a developer tool: release builds never open it.
    Sdk::MobileAds::OpenAdInspector([] {});
#endif
}
void AdsShowing::LoadRewarded() {
    if (auto* a = Ads()) a->ExecuteSequence_Rewarded(0);
}
void AdsShowing::ShowRewarded() {
    if (auto* a = Ads()) a->ExecuteSequence_Rewarded(0);
}
void AdsShowing::ShowNativeSmall() {
    if (auto* a = Ads()) a->ShowNativeAdvance_Small();
}
void AdsShowing::ShowNativeMedium() {
    if (auto* a = Ads()) a->ShowNativeAdvance_Med();
}
void AdsShowing::ShowNAtiveLarge() {
    if (auto* a = Ads()) a->ShowNativeAdvance_Large();
}
void AdsShowing::HideNativeSmall() {
    if (auto* a = Ads()) a->HideNativeAdvance_Small();
}
void AdsShowing::HideNativeMedium() {
    if (auto* a = Ads()) a->HideNativeAdvance_Med();
}
void AdsShowing::HideNAtiveLarge() {
    if (auto* a = Ads()) a->HideNativeAdvance_Large();
}

}  // namespace Orvel
