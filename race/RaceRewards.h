#pragma once
// What a finishing position earns: currency and, optionally, a vehicle and a track unlock. The race
// manager's `raceRewards` list holds one per position, entry 0 for first place.
#include <cstdint>
#include <string>

namespace Brumo {

struct RaceRewards {
    int32_t currency = 0;       // 0 or less pays nothing
    std::string vehicleUnlock;  // preference key set to 1 once; a menu vehicle when it reads name + "Unlocked"
    std::string trackUnlock;    // the same for a track
    template <class V> void Fields(V& v) {
        v("currency", currency);
        v("vehicleUnlock", vehicleUnlock);
        v("trackUnlock", trackUnlock);
    }
};

}  // namespace Brumo
