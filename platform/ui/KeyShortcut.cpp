/*
 * On the frame its key goes down, presses the button, if set, then runs onPress.
 */
#include "platform/ui/KeyShortcut.h"

#include "platform/input/Input.h"

RL_COMPONENT(KeyShortcut, "KeyShortcut");

void KeyShortcut::Update() {
    if (key == KeyCode::None || !Input::GetKeyDown(key)) return;
    if (Button* b = button.get()) b->Press();
    onPress.Invoke();
}
