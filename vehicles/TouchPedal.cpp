/*
 * Registers the pedal component; its hold logic comes from TouchHold.
 */
#include "vehicles/TouchPedal.h"

RL_COMPONENT(TouchPedal, "TouchPedal");
