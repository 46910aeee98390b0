/*
 * Turns the player's first contact into a swapped marker and a report to the level handler.
 */
#include "game/ramp/Checkpoint_MegaRamp.h"

#include "game/ramp/MegaRampHandler.h"
#include "game/ramp/PlayerCarUtil.h"

RL_COMPONENT(Checkpoint_MegaRamp, "Checkpoint_MegaRamp");

void Checkpoint_MegaRamp::OnTriggerEnter(Collider* other) {
    if (!PlayerCarUtil::IsPlayer(other)) return;
    passed_ = true;
    // The handler counts each checkpoint object once, so passing again only renews lastCheckpoint.
    if (MegaRampHandler* handler = MegaRampHandler::instance.get()) handler->PassCheckpoint(gameObject());
    if (Transform* done = transform()->GetChild(1)) done->gameObject()->SetActive(true);
    if (Transform* waiting = transform()->GetChild(0)) waiting->gameObject()->SetActive(false);
}
