#pragma once
// Presents the on-screen driving controls (in a race they follow the race's events: on at the start and
// on resume, off on pause and at the end) and keeps the top and rectangle banners hidden while driving.
#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

class gameplayController : public Component {
public:
    static inline Ref<gameplayController> instance;
    Ref<GameObject> PlayerControllerUI;

    template <class V> void Fields(V& v) { v("PlayerControllerUI", PlayerControllerUI); }
    static void Methods(MethodTable<gameplayController>& m) {
        m("trueCarController", &gameplayController::trueCarController);
        m("falseCarController", &gameplayController::falseCarController);
    }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // Hides the banners again: they may still have been loading when the scene started.
    void HideAds();
    void trueCarController();
    void falseCarController();

private:
    Subscription started_, stateChanged_, completed_;
};
