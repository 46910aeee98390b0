/*
 * Opens the rating link when the bound button method is called.
 */
#include "game/shell/rateUs.h"

#include "game/shell/MenuLinks.h"

RL_COMPONENT(rateUs, "rateUs");

void rateUs::Rate() { MenuLinks::Open(MenuLinks::RateLink()); }
