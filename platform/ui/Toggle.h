#pragma once
// An on/off switch: a click flips isOn and runs onValueChanged with the new value. `graphic` (a check
// mark) is shown while on. SetIsOnWithoutNotify changes the state without running the handlers (menus
// restoring stored settings).
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

class Toggle : public Selectable, public PointerClickHandler {
public:
    Ref<GameObject> graphic;  // shown while on
    UIEvent<bool> onValueChanged;
    template <class V> void Fields(V& v) {
        RL_SELECTABLE_FIELDS(v);
        v("isOn", isOn_);
        v("graphic", graphic);
        v("onValueChanged", onValueChanged);
    }
    bool isOn() const { return isOn_; }
    // Sets the state; runs onValueChanged only when the state changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void Start() override;
    void OnPointerClick(PointerEventData& e) override;

private:
    void ShowGraphic();
    bool isOn_ = false;
};
