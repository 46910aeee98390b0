#pragma once
// Text drawn in the world (a speed readout floating over the car, a dashboard gear number). One line is
// `characterSize` x fontSize / 10 world units tall; the text faces the object's -Z, so a camera looking
// along +Z at the object reads it.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"
#include "platform/render/Font.h"

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };
RL_ENUM_NAMES(TextAlignment, "Left", "Center", "Right");

class TextMesh : public Component {
public:
    std::string text;
    Color color = Color::white();
    float characterSize = 1.0f;
    int fontSize = 10;
    TextAnchor anchor = TextAnchor::MiddleCenter;
    TextAlignment alignment = TextAlignment::Center;
    float lineSpacing = 1.0f;
    FontStyle fontStyle = FontStyle::Normal;

    template <class V> void Fields(V& v) {
        v("text", text);
        v("color", color);
        v("characterSize", characterSize);
        v("fontSize", fontSize);
        v("anchor", anchor);
        v("alignment", alignment);
        v("lineSpacing", lineSpacing);
        v("fontStyle", fontStyle);
    }
    void Awake() override;
    float lineHeight() const { return characterSize * static_cast<float>(fontSize > 0 ? fontSize : 10) / 10.0f; }
};
