/*
 * Three independent components that drive themselves by a frame update, an endless routine and
 * scheduled calls, and publish their counters in the engine report.
 */
#include "game/shell/DemoDirector.h"

#include <nlohmann/json.hpp>

#include "game/GamePrefKeys.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

RL_COMPONENT(Spinner, "Spinner");
RL_COMPONENT(Blinker, "Blinker");
RL_COMPONENT(DemoDirector, "DemoDirector");

void Spinner::Update() { transform()->Rotate({0, degreesPerSecond * Time::deltaTime(), 0}); }

void Blinker::Start() { StartRoutine(Blink()); }

Routine Blinker::Blink() {
    while (true) {
        co_await WaitSeconds(interval);
        // The light must be another object than this one: switching off its own object would end
        // the routine, and the light would stay off.
        if (GameObject* l = light.get()) l->SetActive(!l->activeSelf());
        ++blinks;
        Engine::current()->report()["blinks"] = blinks;
    }
}

void DemoDirector::Start() {
    // A missing key reads as 0, so the first run stores 1.
    int runs = Prefs::Get(PrefKeys::DemoRuns, 0) + 1;
    Prefs::Set(PrefKeys::DemoRuns, runs);
    Engine::current()->report()["demo_runs"] = runs;
    Invoke(&DemoDirector::Announce, 1.0f);
    // The first tick comes after one full interval: at 2 s, then 4 s, with the default.
    InvokeRepeating(&DemoDirector::Tick, tickInterval, tickInterval);
}

void DemoDirector::Announce() { Log::Info("Demo: run {} of the demo scene", Prefs::Get(PrefKeys::DemoRuns)); }

void DemoDirector::Tick() {
    ++ticks;
    Engine::current()->report()["ticks"] = ticks;
}
