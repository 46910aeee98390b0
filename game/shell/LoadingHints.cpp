/*
 * Remembers no earlier draw, so the same hint may come up twice running.
 */
#include "game/shell/LoadingHints.h"

#include "platform/core/Random.h"
#include "platform/ui/Text.h"

RL_COMPONENT(LoadingHints, "LoadingHints");

void LoadingHints::OnEnable() {
    Text* label = hintText.get();
    if (!label) return;
    // Checked before the draw, as an empty list has no valid index.
    if (hints.empty()) {
        label->text.clear();
        return;
    }
    label->text = hints[static_cast<size_t>(Engine::current()->random.Range(0, static_cast<int>(hints.size())))];
}
