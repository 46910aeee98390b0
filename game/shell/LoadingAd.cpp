/*
 * Runs two routines side by side from each enable: LoadBar redraws bar and label every frame,
 * while LoadingProgress waits out the show time, hides the banners and decides whether the panel
 * closes. Both look at MenuManager and the LevelSelection panels to learn of a load; neither
 * starts one.
 */
#include "game/shell/LoadingAd.h"

#include <algorithm>
#include <string>

#include "ads/AdManager.h"
#include "game/shell/LevelSelection.h"
#include "game/shell/MenuManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

RL_COMPONENT(LoadingAd, "LoadingAd");

void LoadingAd::OnEnable() {
    // Every activation restarts both routines (a deactivated panel's routines died with it).
    StartRoutine(LoadBar(kShowTime, false));
    StartRoutine(LoadingProgress(kShowTime));
    if (Orvel::AdManager* ads = Singleton<Orvel::AdManager>::Instance(); ads && ads->ShowAdsForTimeCheck()) {
        ads->ShowAdmobBannerRectangle();
        ads->ShowBanner();
        ads->ShowBanner02();
    }
}

// The menu's load takes precedence over a level panel's, and a finished one counts as none. The
// pointer is borrowed from its holder, so ask again each frame rather than keep it across a
// co_await.
const AsyncOperation* LoadingAd::RunningLoad() const {
    if (MenuManager* m = MenuManager::instance.get(); m && m->async && !m->async->isDone) return m->async.get();
    for (LevelSelection* l : FindObjectsOfType<LevelSelection>())
        if (l->async && !l->async->isDone) return l->async.get();
    return nullptr;
}

Routine LoadingAd::LoadBar(float maxLoadingTime, bool) {
    float t = 0.0f;
    while (true) {
        t += Time::deltaTime();
        // With the 6 s run, t = 1.5 gives a fill of 0.25 and the label 25%.
        float fill = std::min(1.0f, t / maxLoadingTime);
        // Once a scene is really loading, the bar tells how far that load is instead of the clock.
        if (const AsyncOperation* op = RunningLoad()) fill = op->progress;
        else if (t >= maxLoadingTime && fill >= 1.0f) {
            if (Image* bar = loadingBar.get()) bar->SetFillAmount(1.0f);
            if (Text* label = Loadingpercent.get()) label->text = "100%";
            MenuManager* m = MenuManager::instance.get();
            // While the menu has a next level pending the loop goes on at full, so the bar can
            // switch to the real progress once that load begins.
            if (!m || !m->LoadingNextLevel) co_return;
        }
        if (Image* bar = loadingBar.get()) bar->SetFillAmount(fill);
        if (Text* label = Loadingpercent.get()) label->text = std::to_string(static_cast<int>(fill * 100.0f)) + "%";
        co_await EndOfFrame();
    }
}

Routine LoadingAd::LoadingProgress(float maxLoadingTime) {
    co_await WaitSeconds(maxLoadingTime);
    if (Orvel::AdManager* ads = Singleton<Orvel::AdManager>::Instance()) {
        ads->HideAdmobBannerRectangle();
        ads->HideBanner();
    }
    MenuManager* menu = MenuManager::instance.get();
    bool loading = menu && menu->LoadingNextLevel;
    // Asks loading() rather than async, since a tapped level counts as loading even before its
    // operation exists.
    for (LevelSelection* l : FindObjectsOfType<LevelSelection>()) loading = loading || l->loading();
    if (menu) {
        menu->loadingshow = false;
        // The track panel was covered for the panel's run; show it as it is now.
        if (!loading) menu->UpdateUI();
    }
    // Stays last, because deactivating the panel ends its routines.
    if (!loading) gameObject()->SetActive(false);
}
