/*
 * Recognizes the player's car by tag alone; a null collider, or an untagged one without a body, is
 * not the player.
 */
#include "game/ramp/PlayerCarUtil.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

RL_COMPONENT(PlayerCarUtil, "PlayerCarUtil");

bool PlayerCarUtil::IsPlayer(const Collider* other) {
    if (!other) return false;
    if (other->gameObject()->CompareTag("Player")) return true;
    const Rigidbody* body = other->attachedRigidbody();
    return body && body->gameObject()->CompareTag("Player");
}
