/*
 * Registers the spinning component by name; its motion is defined inline in the class.
 */
#include "game/RotateObject.h"

RL_COMPONENT(RotateObject, "RotateObject");
