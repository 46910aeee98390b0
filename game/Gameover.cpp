#include "game/Gameover.h"

#include "game/MegaRampHandler.h"
#include "game/PlayerCarUtil.h"
#include "game/UI_Manager.h"

RL_COMPONENT(Gameover, "Gameover");

void Gameover::OnTriggerEnter(Collider* other) {
    if (!PlayerCarUtil::IsPlayer(other)) return;
    if (MegaRampHandler* handler = MegaRampHandler::instance.get()) {
        // After the finish contact the run is complete: falling off behind the line changes nothing.
        if (!handler->ClaimFail()) return;
        handler->missionFail = true;
    }
    if (UI_Manager* ui = UI_Manager::instance.get()) ui->LevelFailed(0.0f);
}
