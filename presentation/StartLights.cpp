/*
 * Colours the start gantry from the race's countdown and start events. Start subscribes to both
 * and then shows the state the race is already in; each later event goes through Show, which
 * repaints every light from a phase and a red count.
 */
#include "presentation/StartLights.h"

#include <algorithm>

#include "race/RaceEvents.h"
#include "race/RaceManager.h"
#include "platform/render/MeshRenderer.h"

namespace Brumo {

RL_COMPONENT(StartLights, "StartLights");

int StartLights::RedLights(int countdownFrom, int number, int lightCount) {
    // Counting from 3, the numbers 3, 2 and 1 give 1, 2 and 3 red lights. The inner max keeps the
    // upper bound from falling below 0, which std::clamp requires.
    return std::clamp(countdownFrom - number + 1, 0, std::max(0, lightCount));
}

void StartLights::Start() {
    RaceManager* rm = RaceManager::instance.get();
    if (!rm) {
        Show(Phase::Go, 0);  // no race here (free drive): the road is open
        return;
    }
    RaceEvents& ev = rm->events();
    countdownSub_ = ev.countdown.Subscribe(this, [this](const CountdownTick& e) {
        RaceManager* race = RaceManager::instance.get();
        const int from = race ? race->countdownFrom : e.number;
        Show(Phase::Counting, RedLights(from, e.number, static_cast<int>(lights.size())));
    });
    startedSub_ = ev.started.Subscribe(this, [this](const RaceStarted&) { Show(Phase::Go, 0); });
    // Subscriptions report only later events, so a start that has already happened must be asked
    // for here.
    if (rm->raceStarted())
        Show(Phase::Go, 0);
    else
        Show(Phase::Off, 0);
}

void StartLights::Show(Phase phase, int red) {
    phase_ = phase;
    red_ = red;
    for (size_t i = 0; i < lights.size(); ++i) {
        MeshRenderer* r = lights[i].get();
        if (!r) continue;
        Material& m = r->GetMaterial();
        if (phase == Phase::Go) {
            m.color = greenColor;
            m.emission = greenGlow;
        } else if (static_cast<int>(i) < red) {
            m.color = redColor;
            m.emission = redGlow;
        } else {
            m.color = offColor;
            m.emission = Color::black();
        }
    }
}

}  // namespace Brumo
