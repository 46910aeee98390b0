#pragma once
// The ears of the scene: positioned sources are heard relative to the first enabled listener. The
// global volume (0..1) and the global pause belong here too; pause stops every source's clock until
// it is lifted.
#include "platform/core/Component.h"
#include "platform/data/Registry.h"

class AudioListener : public Component {
public:
    void Awake() override;
    // The listener in use: the first enabled one on an active object, or nullptr.
    static AudioListener* current();

    static float volume();
    static void SetVolume(float v);  // clamped to 0..1
    static bool pause();
    static void SetPause(bool paused);
};
