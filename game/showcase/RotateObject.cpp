/*
 * Registers the spinning component, whose turning is written inline in its class.
 */
#include "game/showcase/RotateObject.h"

RL_COMPONENT(RotateObject, "RotateObject");
