/*
 * Opens the same link as ShareManager::OpenRateURL, through MenuLinks.
 */
#include "game/rateUs.h"

#include "game/MenuLinks.h"

RL_COMPONENT(rateUs, "rateUs");

void rateUs::Rate() { MenuLinks::Open(MenuLinks::RateLink()); }
