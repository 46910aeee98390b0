#include "race/InputManager.h"

#include "vehicles/PlayerInput.h"

namespace Brumo {

RL_COMPONENT(InputManager, "InputManager");

void InputManager::Awake() {
    instance = this;
    PlayerInput::Attach();  // the devices (or the scripted source) are sampled from the next frame on
    if (dontDestroyOnLoad) DontDestroyOnLoad(gameObject());
}

}  // namespace Brumo
