#pragma once
// The rules of a ramp level run that need no scene: which stored values pick the level and the car, when a
// completed level raises the unlock value, the reward drawn, and the readouts' texts. The components gather
// their inputs from the scene and the preference store, call these, and apply the result.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs/Prefs.h"

class Random;

namespace RampRules {

// `stored` when it indexes a list of `count` entries; otherwise 0, with an error line naming `what`.
// An empty list also answers 0 (the caller then has nothing to use and says so).
int IndexOrFirst(int stored, int count, std::string_view what);

// The car of a ramp run, as an index into the scene's cars (their names in `carNames`), from the two keys
// the menu writes:
//   1. "PlayerVehicle" holding a text (the menu's resource name of the chosen vehicle) picks the car of
//      that name;
//   2. "PlayerVehicle" holding an integer is taken as the index itself;
//   3. otherwise "SelectedVehicle" (the menu's index of the chosen vehicle), when present;
//   4. otherwise car 0.
// An index outside the list falls back to car 0 with an error line.
int ChooseCar(const std::optional<PrefEntry>& playerVehicle, const std::optional<PrefEntry>& selectedVehicle,
              const std::vector<std::string>& carNames);

// The level button a stored level index stands for. Mega-ramp buttons store their own index; stunt buttons
// store index + 1, so a stunt value of 1 is button 0. A stunt value of 0 (no button pressed yet) plays the
// scene's stunt entry 0, which repeats the first stunt level, and so also counts as button 0.
int ButtonIndex(std::string_view mode, int storedLevel);

// The unlock value to store after completing the level of button `button`, or nothing when it stays:
// button i is usable while i <= unlock, so completing the newest usable level (button >= unlock) opens
// exactly one more, and replaying an older one opens nothing.
std::optional<int> RaisedUnlock(int button, int unlockValue);

// The reward shown on the complete panel: 100 to 999, both included.
int DrawReward(Random& random);

// The speed readout: whole km/h (halves away from zero), a line break, "KMH".
std::string SpeedText(float kmh);

// The entry of the control-mode button's sprites that shows the mode after `controlIndex` in the cycle
// 0 -> 1 -> 2 -> 0; -1 (leave the sprite) for an index outside 0..2.
int NextControlSprite(int controlIndex);

}  // namespace RampRules
