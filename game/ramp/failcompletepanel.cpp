/*
 * Picks the sprite at the moment the panel is enabled, so the race or ramp result must be set
 * before that; a later change shows only at the next enable.
 */
#include "game/ramp/failcompletepanel.h"

#include "game/ramp/MegaRampHandler.h"
#include "platform/ui/Image.h"
#include "race/RaceManager.h"

RL_COMPONENT(failcompletepanel, "failcompletepanel");

void failcompletepanel::OnEnable() {
    Brumo::RaceManager* race = Brumo::RaceManager::instance.get();
    MegaRampHandler* ramp = MegaRampHandler::instance.get();
    bool passed = (race && race->missionPassed()) || (ramp && ramp->missionPass);
    if (Image* image = GetComponent<Image>()) image->sprite = passed ? completeimage : failimage;
}
