#pragma once
// A loading panel's own timing: each time the panel shows, a bar and a percentage fill over 6 s with
// banners; then the banners go and the panel closes, unless a scene load is under way, in which case it
// stays until the new scene replaces it. While a load runs the bar shows the load's real progress.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Image;
class Text;

class LoadingAd : public Component {
public:
    static constexpr float kShowTime = 6.0f;
    Ref<Image> loadingBar;
    Ref<Text> Loadingpercent;

    template <class V> void Fields(V& v) {
        v("loadingBar", loadingBar);
        v("Loadingpercent", Loadingpercent);
    }

    void OnEnable() override;
    Routine LoadBar(float maxLoadingTime, bool disableLoading);
    Routine LoadingProgress(float maxLoadingTime);

private:
    // The running scene load of the menu or the level panel, if any.
    const AsyncOperation* RunningLoad() const;
};
