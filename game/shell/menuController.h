#pragma once
// The ramp game's settings in the menu: the steering mode of the ramp levels ("SteerControl": touch
// buttons, tilt or steering wheel) and auto drive ("AUTO_MODE"), the exit button and a few ad buttons.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Toggle;

class menuController : public Component {
public:
    static inline int32_t controllerIndex = 0;  // the stored steering mode

    Ref<Toggle> touchController, steerController, gyroController, autoDriveToggle;
    bool autoDrive = true;

    template <class V> void Fields(V& v) {
        v("touchController", touchController);
        v("steerController", steerController);
        v("gyroController", gyroController);
        v("autoDriveToggle", autoDriveToggle);
    }
    static void Methods(MethodTable<menuController>& m) {
        m("touchCntrol", &menuController::touchCntrol);
        m("steerControl", &menuController::steerControl);
        m("GyroControl", &menuController::GyroControl);
        m("setControllerIndex", &menuController::setControllerIndex);
        m("ToggleAutoDrive", &menuController::ToggleAutoDrive);
        m("GameExit", &menuController::GameExit);
        m("showRewarded", &menuController::showRewarded);
        m("BannerRectShow", &menuController::BannerRectShow);
        m("ShowExitAd", &menuController::ShowExitAd);
    }

    void Start() override;
    void initialSettings();
    void touchCntrol();   // 0
    void GyroControl();   // 1
    void steerControl();  // 2
    void setControllerIndex();
    void ToggleAutoDrive();
    void GameExit();
    void showRewarded();
    void BannerRectShow(bool b);
    void ShowExitAd();

private:
    void Choose(int index);
    void ShowToggles(int index);
    void ShowAutoDrive();
};
