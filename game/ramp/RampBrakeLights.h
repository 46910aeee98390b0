#pragma once
// The ramp car's brake lights: a group of lit lamps over the car's dark tail lamps (an inactive child of the
// car in its template), switched on while the driver holds the brake and the car is under control, as the
// race's vehicles light theirs. It sits on the car's root beside the PlayerCar and only draws: nothing of
// the car's driving reads it.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class PlayerCar;

class RampBrakeLights : public Component {
public:
    Ref<GameObject> lights;  // the lit lamps (scene data)
    template <class V> void Fields(V& v) { v("lights", lights); }

    // Whether the lamps are lit for the brake pedal (0..1) the car applied last and its control flag: past
    // the same pedal as a race car's brake lights, and never while the car is not under control (its
    // brakes then only hold it).
    static bool Lit(float brake, bool controllable);

    void Awake() override;
    void Update() override;

private:
    Ref<PlayerCar> car_;
};
