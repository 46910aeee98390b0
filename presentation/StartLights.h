#pragma once
// The start gantry's lights follow the countdown: dark on the grid, one more red light with each number
// (3, 2, 1 lights the first, second and third), all green at "GO!" and green from then on. A scene whose
// race is already under way when the lights start, or that has no race (free drive), shows them green.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

class MeshRenderer;

namespace Brumo {

class StartLights : public Component {
public:
    std::vector<Ref<MeshRenderer>> lights;  // left to right
    Color offColor{0.12f, 0.12f, 0.13f, 1};
    Color redColor{0.95f, 0.1f, 0.05f, 1};
    Color redGlow{0.9f, 0.06f, 0.0f, 1};
    Color greenColor{0.1f, 0.95f, 0.25f, 1};
    Color greenGlow{0.05f, 0.85f, 0.15f, 1};
    template <class V> void Fields(V& v) {
        v("lights", lights);
        v("offColor", offColor);
        v("redColor", redColor);
        v("redGlow", redGlow);
        v("greenColor", greenColor);
        v("greenGlow", greenGlow);
    }

    // How many lights are red while the countdown shows `number` of a countdown from `countdownFrom`:
    // the first number lights one, each later one one more, never more than `lightCount` nor fewer than 0.
    static int RedLights(int countdownFrom, int number, int lightCount);

    enum class Phase { Off, Counting, Go };
    Phase phase() const { return phase_; }
    int redCount() const { return red_; }

    void Start() override;

private:
    void Show(Phase phase, int red);

    Phase phase_ = Phase::Off;
    int red_ = 0;
    Subscription countdownSub_, startedSub_;
};

}  // namespace Brumo
