/*
 * Registers the turntable component, whose per-frame turn is inline in its class.
 */
#include "game/showcase/RotateTanks.h"

RL_COMPONENT(RotateTanks, "RotateTanks");
