/*
 * Registers the settings component, whose data lives in the header.
 */
#include "ads/AdSettings.h"

namespace Orvel {
RL_COMPONENT(AdSettings, "AdSettings");
}
