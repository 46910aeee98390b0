#pragma once
// A push button: onClick runs when a pointer that went down on it comes up over it, while it is
// interactable.
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

class Button : public Selectable, public PointerClickHandler {
public:
    UIEvent<> onClick;
    template <class V> void Fields(V& v) {
        RL_SELECTABLE_FIELDS(v);
        v("onClick", onClick);
    }
    void OnPointerClick(PointerEventData& e) override;
    // Runs onClick as a click would (when interactable); used by tests and keyboard shortcuts.
    void Press();
};
