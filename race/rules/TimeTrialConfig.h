#pragma once
// The time trial's flying start, on the player's racer (fitted by the time-trial rules as the racer is
// built). Before the first frame the race goes to Racing without a countdown and the car is released
// where the track's `timeTrialStartPoint` put it, some way before the line: the AI drives it there
// ("Auto Drive...") while the race manager's `timeTrialAutoDrive` is set, else the player does. The race
// clock stays still until the car first crosses the finish line: then "GO!" (the race's `started`
// event, with its sound), the clock and the lap clock run, the ghost recorder starts (with the stored
// personal best as the first ghost when there is one) and the player takes over. A second later the
// component removes itself; later crossings are laps, counted by the racer's Statistics.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Collider;

namespace Brumo {

class TimeTrialConfig : public Component {
public:
    bool runningRoutine = false;  // the start has begun; later finish-line contacts are ignored

    template <class V> void Fields(V& v) { v("runningRoutine", runningRoutine); }

    void Start() override;
    void OnTriggerEnter(Collider* other) override;
    // What a trigger does here: the finish line starts the time trial, once.
    void EnterTrigger(GameObject* other);
    Routine StartTimeTrial();
};

}  // namespace Brumo
