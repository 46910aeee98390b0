#pragma once
// The ramp car's player driver: reads the devices through the player's input layer (PlayerInput) — the
// keyboard axes ("Vertical", "Horizontal", Space for the handbrake; a game controller's stick and
// triggers feed the same axes), the scene's on-screen controls and, in tilt mode, the device's
// acceleration — and turns them into the vehicle's controls. It holds no state beyond its own fields, so
// two player drivers in one process never share input.
//
// Without an input system (a headless run has no devices) every control reads zero.
#include "platform/data/Registry.h"
#include "vehicles/Driver.h"

class TouchControls;

class PlayerDriver : public Driver {
public:
    float tiltSensitivity = 2.0f;   // steering per g of sideways acceleration, tilt mode
    Ref<TouchControls> touchControls;  // the scene's on-screen controls; found at start when unset

    template <class V> void Fields(V& v) { v("tiltSensitivity", tiltSensitivity); }

    void Awake() override;
    void Start() override;
    void Drive(const Vehicle& vehicle, VehicleControls& controls) override;
};
