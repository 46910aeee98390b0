/*
 * Drives a label's alpha from the unscaled clock through AlphaAt.
 */
#include "presentation/TextAlpha.h"

#include <cmath>

#include "platform/ui/Text.h"

namespace Brumo {

RL_COMPONENT(TextAlpha, "TextAlpha");

float TextAlpha::AlphaAt(float time, float fadeSpeed) {
    const float t = time * fadeSpeed;
    // At fadeSpeed 2, 0.25 s gives 0.5, 0.5 s gives 1, and 1 s wraps to 0.
    return 1.0f - std::fabs(Mathf::Repeat(t, 2.0f) - 1.0f);
}

void TextAlpha::Awake() { text = GetComponent<Text>(); }

void TextAlpha::Update() {
    Text* label = text.get();
    if (!label || !label->enabled() || label->text.empty()) return;
    label->color.a = AlphaAt(Time::unscaledTime(), fadeSpeed);
}

}  // namespace Brumo
