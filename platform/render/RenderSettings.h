#pragma once
// The look of a scene around its objects: the sky gradient drawn by Skybox cameras, the ambient light and
// the fog. One per scene; without one the defaults below apply.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"

class RenderSettings : public Component {
public:
    Color skyColor{0.32f, 0.55f, 0.88f, 1.0f};      // straight up
    Color horizonColor{0.78f, 0.87f, 0.95f, 1.0f};
    Color groundColor{0.50f, 0.55f, 0.45f, 1.0f};   // below the horizon: distant land in haze
    Color ambientSkyColor{0.55f, 0.62f, 0.72f, 1.0f};     // ambient light from above
    Color ambientGroundColor{0.30f, 0.27f, 0.24f, 1.0f};  // ambient light from below
    float ambientIntensity = 1.0f;
    bool fog = true;
    Color fogColor{0.74f, 0.83f, 0.92f, 1.0f};
    float fogStart = 150.0f;
    float fogEnd = 900.0f;
    bool sunDisc = true;  // a bright disc in the sky towards the sun

    template <class V> void Fields(V& v) {
        v("skyColor", skyColor);
        v("horizonColor", horizonColor);
        v("groundColor", groundColor);
        v("ambientSkyColor", ambientSkyColor);
        v("ambientGroundColor", ambientGroundColor);
        v("ambientIntensity", ambientIntensity);
        v("fog", fog);
        v("fogColor", fogColor);
        v("fogStart", fogStart);
        v("fogEnd", fogEnd);
        v("sunDisc", sunDisc);
    }
    // The settings in force: the first live RenderSettings, else a default instance.
    static const RenderSettings& Current();
};
