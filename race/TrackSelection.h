#pragma once
// The menu's choice that a race reads after the menu scene is gone: the track index of the career and the
// loading flags. It lives on an object kept across scene loads; a race started without it (straight from
// the command line, a test) counts as track 0.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace Brumo {

class TrackSelection : public Component {
public:
    static inline Ref<TrackSelection> instance;

    int32_t trackIndex = 0;         // the track chosen in the menu; raised by a passed race
    bool loadingshow = false;       // the loading panel is to be shown
    bool LoadingNextLevel = false;  // a scene load is under way

    template <class V> void Fields(V& v) {
        v("trackIndex", trackIndex);
        v("loadingshow", loadingshow);
        v("LoadingNextLevel", LoadingNextLevel);
    }
    void Awake() override;
    void OnDestroy() override;

    // The live selection, created (and kept across scene loads) when there is none yet.
    static TrackSelection* Ensure();
};

}  // namespace Brumo
