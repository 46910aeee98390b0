/*
 * Runs two routines side by side: one waits, shows banners and loads the menu, the other fills the
 * bar and the percentage by time. The timed fill is meant to be over at about 10 seconds and the
 * load starts at about 12, so they take turns at the bar.
 */
#include "game/shell/Splash.h"

#include <string>

#include "ads/AdManager.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

RL_COMPONENT(Splash, "Splash");

void Splash::Start() {
    StartRoutine(LoadScene(9.0f));
    StartRoutine(LoadingProgress(10.0f));
    Time::SetTimeScale(1.0f);
}

Routine Splash::LoadScene(float maxLoadingTime) {
    co_await WaitSeconds(3.0f);
    if (Orvel::AdManager* ads = Singleton<Orvel::AdManager>::Instance(); ads && ads->ShowAdsForTimeCheck()) {
        ads->ShowBanner02();
        ads->ShowAdmobBannerRectangle();
    }
    co_await WaitSeconds(maxLoadingTime);
    std::shared_ptr<AsyncOperation> op = Engine::current()->LoadSceneAsync(kMenuScene);
    async = op;
    // The wait condition also updates the bar whenever it is tested, and holds its own reference
    // to the operation.
    auto progressed = [this, op] {
        if (Image* bar = loadingBar.get()) bar->SetFillAmount(op->progress);
        return op->isDone;
    };
    co_await WaitUntil(progressed);
    if (op->failed) Log::Error("The menu scene could not be loaded");
}

Routine Splash::LoadingProgress(float maxLoadingTime) {
    float t = 0.0f;
    while (t < maxLoadingTime) {
        t += Time::deltaTime();
        float fill = std::min(1.0f, t / maxLoadingTime);
        if (Image* bar = loadingBar.get()) {
            bar->SetFillAmount(fill);
            // The fill is read back so that the label matches the bar; 2.5 of 10 seconds gives
            // 0.25 and "25%".
            fill = bar->fillAmount();
        }
        if (Text* label = Loadingpercent.get()) label->text = std::to_string(static_cast<int>(fill * 100.0f)) + "%";
        co_await EndOfFrame();
    }
}
