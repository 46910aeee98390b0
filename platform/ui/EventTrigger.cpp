/*
 * Registers EventTrigger under the type name used in scene data.
 */
#include "platform/ui/EventTrigger.h"

RL_COMPONENT(EventTrigger, "EventTrigger");
