#pragma once
// A choice from a list of options. `captionText` shows the chosen option; a click opens a list of the
// options below the dropdown, and choosing one sets `value` and runs onValueChanged.
#include <string>
#include <vector>

#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"

class Dropdown : public Selectable, public PointerClickHandler {
public:
    std::vector<std::string> options;
    Ref<Text> captionText;
    float itemHeight = 40.0f;  // height of a list entry, canvas units
    UIEvent<int> onValueChanged;

    template <class V> void Fields(V& v) {
        RL_SELECTABLE_FIELDS(v);
        v("options", options);
        v("value", value_);
        v("captionText", captionText);
        v("itemHeight", itemHeight);
        v("onValueChanged", onValueChanged);
    }
    int value() const { return value_; }
    void SetValue(int v);  // clamped to the options; notifies on change
    void SetValueWithoutNotify(int v);
    void AddOptions(const std::vector<std::string>& more);
    void ClearOptions();
    void RefreshShownValue();
    void Show();
    void Hide();
    bool expanded() const { return static_cast<bool>(list_); }

    void Start() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& e) override;

private:
    int value_ = 0;
    Ref<GameObject> list_;
};
