#include "game/ramp/FinishPoint.h"

#include "game/ramp/MegaRampHandler.h"
#include "game/ramp/PlayerCarUtil.h"
#include "game/ramp/UI_Manager.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"

RL_COMPONENT(FinishPoint, "FinishPoint");

void FinishPoint::OnTriggerEnter(Collider* other) {
    if (!PlayerCarUtil::IsPlayer(other)) return;
    Log::Error("CheckPoint");
    if (reached_) return;
    MegaRampHandler* handler = MegaRampHandler::instance.get();
    if (handler && !handler->ClaimFinish()) return;
    reached_ = true;
    Invoke(&FinishPoint::SwitchToFinishCam, kCameraDelay);
}

void FinishPoint::SwitchToFinishCam() {
    // The gameplay camera rig is the object two levels above the main camera. With a shorter chain the
    // topmost object above the camera stands in for it.
    if (Camera* main = Camera::main()) {
        Transform* rig = main->transform();
        for (int up = 0; up < 2 && rig->parent(); ++up) rig = rig->parent();
        rig->gameObject()->SetActive(false);
    }
    MegaRampHandler* handler = MegaRampHandler::instance.get();
    if (handler) {
        if (GameObject* car = handler->currentCar.get())
            if (PlayerCarUtil* util = car->GetComponent<PlayerCarUtil>())
                if (GameObject* cam = util->finishCamara.get()) cam->SetActive(true);
        handler->missionPass = true;
    }
    if (UI_Manager* ui = UI_Manager::instance.get()) ui->LevelComplete(kPanelDelay);
}
