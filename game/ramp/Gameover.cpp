#include "game/ramp/Gameover.h"

#include "game/ramp/MegaRampHandler.h"
#include "game/ramp/PlayerCarUtil.h"
#include "game/ramp/UI_Manager.h"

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
