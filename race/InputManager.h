#pragma once
// The scene's input bindings: the names of the axes, keys and buttons the player's control reads on a
// keyboard and on a game controller (read through PlayerInput), and the on-screen buttons
// MobileControlManager found. The named axes and buttons are defined in assets/input/axes.json.

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "vehicles/PlayerInput.h"

namespace Brumo {

class UIButton;

class InputManager : public Component {
public:
    // Set in Awake, so it is empty before then; if several managers wake, the last one is kept.
    static inline Ref<InputManager> instance;

    // The bindings records are the player's input layer's; their fields are this component's scene data.
    using KeyboardInput = KeyboardBindings;
    using XboxControllerInput = ControllerBindings;
    // Filled by MobileControlManager; empty until then.
    struct MobileInput {
        // Any of these can be unset, so a reader has to test each reference before using it.
        Ref<UIButton> accelerate, brake, handBrake, nitro, steerRight, steerLeft;
    };

    KeyboardInput keyboardInput;
    XboxControllerInput xboxControllerInput;
    MobileInput mobileInput;
    // Read once, in Awake; changing it later has no effect on whether the object outlives its
    // scene.
    bool dontDestroyOnLoad = false;

    // mobileInput is left out because its references are found at run time and are not part of the
    // stored settings.
    template <class V> void Fields(V& v) {
        v("keyboardInput", keyboardInput);
        v("xboxControllerInput", xboxControllerInput);
        v("dontDestroyOnLoad", dontDestroyOnLoad);
    }

    void Awake() override;
};

}  // namespace Brumo
