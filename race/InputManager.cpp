#include "race/InputManager.h"

#include "platform/input/InputSystem.h"

namespace Brumo {

RL_COMPONENT(InputManager, "InputManager");

void InputManager::Awake() {
    instance = this;
    InputSystem::Get();  // the devices (or the scripted source) are sampled from the next frame on
    if (dontDestroyOnLoad) DontDestroyOnLoad(gameObject());
}

}  // namespace Brumo
