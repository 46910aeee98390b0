/*
 * Registers the driver whose controls are set from code.
 */
#include "vehicles/ScriptedDriver.h"

RL_COMPONENT(ScriptedDriver, "ScriptedDriver");
