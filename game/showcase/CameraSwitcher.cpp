/*
 * Clears every camera before lighting the chosen one, so empty references are skipped and a
 * repeated entry still ends up on.
 */
#include "game/showcase/CameraSwitcher.h"

RL_COMPONENT(CameraSwitcher, "CameraSwitcher");

void CameraSwitcher::SwitchCam(int ind) {
    for (Ref<GameObject>& c : cams)
        if (GameObject* g = c.get()) g->SetActive(false);
    if (ind >= 0 && ind < static_cast<int>(cams.size()))
        if (GameObject* g = cams[static_cast<size_t>(ind)].get()) g->SetActive(true);
}
