/*
 * Registers the turntable component by name; its per-frame turn is inline.
 */
#include "game/RotateTanks.h"

RL_COMPONENT(RotateTanks, "RotateTanks");
