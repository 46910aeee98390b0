#pragma once
// Makes a UI label blink: a triangle wave of its alpha, invisible to opaque and back every 2 / fadeSpeed
// seconds of unscaled time (so it blinks on the pause panel too). An empty label does not blink.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Text;

namespace Brumo {

class TextAlpha : public Component {
public:
    float fadeSpeed = 2;
    Ref<Text> text;
    template <class V> void Fields(V& v) { v("fadeSpeed", fadeSpeed); }

    // The alpha at unscaled time t: 1 - |(t * fadeSpeed mod 2) - 1|.
    static float AlphaAt(float time, float fadeSpeed);

    void Awake() override;
    void Update() override;
};

}  // namespace Brumo
