#pragma once
// The on-screen control panel of a race: finds the UIButtons below it, hands the driving ones to
// InputManager and gives the one-shot ones (respawn, camera, pause) their click handlers, and shows the
// touch-steering or the tilt-steering layout as stored under "MobileControlType".
//
// The player's racer is spawned after the scene has started, so the wiring happens whenever the player's
// PlayerControl starts (it calls Wire), whichever of the two starts first.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace Brumo {

class PlayerControl;

class MobileControlManager : public Component {
public:
    static inline Ref<MobileControlManager> instance;
    Ref<PlayerControl> playerControl;
    Ref<GameObject> touchPanel;  // the touch-steering layout
    Ref<GameObject> tiltPanel;   // the tilt-steering layout

    template <class V> void Fields(V& v) {
        v("touchPanel", touchPanel);
        v("tiltPanel", tiltPanel);
    }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Wires the buttons for `control` (the scene's player control) and applies the stored layout.
    void Wire(PlayerControl* control);
    void SetMobileUiButtons();
    void UpdateControls(PlayerControl* control);
};

}  // namespace Brumo
