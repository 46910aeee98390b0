#pragma once
// A key that acts like a click, set up in data: Escape for the pause button, Return for "next".
//   {"type": "KeyShortcut", "key": "Escape", "button": "pauseButton"}
//   {"type": "KeyShortcut", "key": "Escape", "onPress": [{"target": "ui", "method": "PauseBtnCallback"}]}
// When the key goes down: `button` is pressed (only while it is interactable and active), then onPress runs.
// The shortcut listens while its own object is active, so a shortcut inside a panel works only while the
// panel shows.
#include "platform/data/Registry.h"
#include "platform/input/KeyCode.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIEvent.h"

class KeyShortcut : public Component {
public:
    KeyCode key = KeyCode::Escape;
    Ref<Button> button;
    UIEvent<> onPress;
    template <class V> void Fields(V& v) {
        v("key", key);
        v("button", button);
        v("onPress", onPress);
    }
    void Update() override;
};
