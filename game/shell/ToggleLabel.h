#pragma once
// The "ON" / "OFF" label of a settings switch: the Text on the toggle's descendant named "State", else
// the first Text below it.
#include "platform/core/Transform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace ToggleLabel {
inline void Set(Toggle* toggle, bool on) {
    if (!toggle) return;
    std::vector<Transform*> below;
    toggle->transform()->Descendants(below);
    Text* chosen = nullptr;
    for (Transform* t : below)
        if (Text* label = t->gameObject()->GetComponent<Text>()) {
            if (t->gameObject()->name == "State") {
                chosen = label;
                break;
            }
            if (!chosen) chosen = label;
        }
    if (chosen) chosen->text = on ? "ON" : "OFF";
}
}  // namespace ToggleLabel
