#pragma once
// The demo scene's components: a spinning block, a blinking light driven by a routine, and a director that
// counts the runs in the preference store and ticks on a scheduled call. `tools/play` shows it until the
// window and the game scenes are in.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Spinner : public Component {
public:
    float degreesPerSecond = 90.0f;
    template <class V> void Fields(V& v) { v("degreesPerSecond", degreesPerSecond); }
    void Update() override;
};

class Blinker : public Component {
public:
    Ref<GameObject> light;
    float interval = 0.5f;
    int blinks = 0;
    template <class V> void Fields(V& v) {
        v("light", light);
        v("interval", interval);
    }
    void Start() override;

private:
    Routine Blink();
};

class DemoDirector : public Component {
public:
    float tickInterval = 2.0f;
    int ticks = 0;
    template <class V> void Fields(V& v) { v("tickInterval", tickInterval); }
    void Start() override;
    void Announce();
    void Tick();
};
