/*
 * Holds the player's control bindings as data, one group per kind of device, for other code to
 * read through the shared instance. The keyboard and controller groups come with defaults that
 * scene data can override, while the on-screen group is filled at run time.
 */
#pragma once
// The scene's input bindings: the names of the axes, keys and buttons the player's control reads on a
// keyboard and on a game controller, and the on-screen buttons MobileControlManager found. The named axes
// and buttons are defined in assets/input/axes.json.
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/input/KeyCode.h"

namespace Brumo {

class UIButton;

class InputManager : public Component {
public:
    // Set in Awake, so it is empty before then; if several managers wake, the last one is kept.
    static inline Ref<InputManager> instance;

    // Axes are given by name and single keys by KeyCode, so the two sorts of binding are looked up
    // in different ways.
    struct KeyboardInput {
        std::string verticalAxis = "Vertical";     // up: throttle, down: brake
        std::string horizontalAxis = "Horizontal";
        // An axis name here, whereas the controller's handbrake is bound to a button.
        std::string handbrakeAxis = "Jump";
        KeyCode nitroKey = KeyCode::LeftShift;
        KeyCode respawnKey = KeyCode::Return;
        KeyCode pauseKey = KeyCode::Escape;
        KeyCode switchCamera = KeyCode::V;
        KeyCode cameraLookLEFT = KeyCode::Q;
        KeyCode cameraLookRIGHT = KeyCode::E;
        KeyCode cameraLookBACK = KeyCode::C;
        std::string orbitYaxis = "Mouse Y";
        std::string orbitXaxis = "Mouse X";
        // The quoted names are the keys under which the values are stored; renaming one cuts it
        // off from existing data, even if the member keeps its name.
        template <class V> void Fields(V& v) {
            v("verticalAxis", verticalAxis);
            v("horizontalAxis", horizontalAxis);
            v("handbrakeAxis", handbrakeAxis);
            v("nitroKey", nitroKey);
            v("respawnKey", respawnKey);
            v("pauseKey", pauseKey);
            v("switchCamera", switchCamera);
            v("cameraLookLEFT", cameraLookLEFT);
            v("cameraLookRIGHT", cameraLookRIGHT);
            v("cameraLookBACK", cameraLookBACK);
            v("orbitYaxis", orbitYaxis);
            v("orbitXaxis", orbitXaxis);
        }
    };
    // All bindings in this group are strings, including those for single buttons, unlike the
    // KeyCode members of the keyboard group.
    struct XboxControllerInput {
        std::string verticalAxis = "RT";
        // The controller has a second vertical axis, where the keyboard uses the two directions of
        // one.
        std::string negativeVerticalAxis = "LT";
        std::string horizontalAxis = "LeftAnalogHorizontal";
        std::string handbrakeButton = "B";
        std::string nitroButton = "A";
        std::string respawnButton = "Y";
        std::string pauseButton = "Start";
        std::string switchCamera = "Back";
        std::string cameraLookLEFT = "LB";
        std::string cameraLookRIGHT = "RB";
        std::string cameraLookBACK = "RightAnalogueClick";
        std::string orbitYaxis = "RightAnalogVertical";
        std::string orbitXaxis = "RightAnalogHorizontal";
        template <class V> void Fields(V& v) {
            v("verticalAxis", verticalAxis);
            v("negativeVerticalAxis", negativeVerticalAxis);
            v("horizontalAxis", horizontalAxis);
            v("handbrakeButton", handbrakeButton);
            v("nitroButton", nitroButton);
            v("respawnButton", respawnButton);
            v("pauseButton", pauseButton);
            v("switchCamera", switchCamera);
            v("cameraLookLEFT", cameraLookLEFT);
            v("cameraLookRIGHT", cameraLookRIGHT);
            v("cameraLookBACK", cameraLookBACK);
            v("orbitYaxis", orbitYaxis);
            v("orbitXaxis", orbitXaxis);
        }
    };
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
