#pragma once
// Lights. The scene's sun is its first enabled directional light: it lights every lit material and casts
// the shadows (when `shadows` is not None and the quality level allows them). Point and spot lights add
// light within `range`; the lit shaders take the four nearest.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"

enum class LightType { Directional = 0, Point = 1, Spot = 2 };
RL_ENUM_NAMES(LightType, "Directional", "Point", "Spot");
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };
RL_ENUM_NAMES(LightShadows, "None", "Hard", "Soft");

class Light : public Component {
public:
    LightType lightType = LightType::Directional;
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.7f;  // 0 = no darkening, 1 = black shadows
    float range = 10.0f;          // point and spot
    float spotAngle = 30.0f;      // full cone angle, degrees

    template <class V> void Fields(V& v) {
        v("lightType", lightType);
        v("color", color);
        v("intensity", intensity);
        v("shadows", shadows);
        v("shadowStrength", shadowStrength);
        v("range", range);
        v("spotAngle", spotAngle);
    }
    void Awake() override;

    // The first enabled directional light on an active object, or nullptr.
    static Light* sun();
    // The direction the light travels (its object's +Z).
    Vec3 direction() const;
};
