#pragma once
// The race presentation's preference keys: the music switch the sound manager obeys.
#include "platform/prefs/PrefKey.h"

namespace PrefKeys {

// 1 = music on, 0 = off; absent counts as on.
inline constexpr IntKey SoundOn{"SOUND_ON", 1};

}  // namespace PrefKeys
