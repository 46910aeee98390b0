#include "ads/AdManager.h"

namespace Orvel {

RL_COMPONENT(AdManager, "AdManager");

void AdManager::Awake() {
    DontDestroyOnLoad(gameObject());
    ShowGarage = false;
}

}  // namespace Orvel
