#pragma once
// The first scene of the game: a progress bar and a percentage that fill over 10 s, banners from the third
// second, and from the twelfth second the real load of the menu scene (build index 1), whose progress the
// bar then shows until the menu replaces the splash.
#include <memory>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Image;
class Text;

class Splash : public Component {
public:
    static constexpr int kMenuScene = 1;
    std::shared_ptr<AsyncOperation> async;
    Ref<Image> loadingBar;
    Ref<Text> Loadingpercent;

    template <class V> void Fields(V& v) {
        v("loadingBar", loadingBar);
        v("Loadingpercent", Loadingpercent);
    }

    void Start() override;
    Routine LoadScene(float maxLoadingTime);
    Routine LoadingProgress(float maxLoadingTime);
};
