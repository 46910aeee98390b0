#pragma once
// A one-line text entry. A click focuses it; typed text is appended (within `characterLimit` and the
// `contentType`), Backspace removes the last character, Return or a click elsewhere ends the edit and runs
// onEndEdit. `textComponent` shows the text, `placeholder` is shown while it is empty.
#include <string>

#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"

enum class InputContentType { Standard = 0, IntegerNumber = 1, DecimalNumber = 2, Alphanumeric = 3, Name = 4 };
RL_ENUM_NAMES(InputContentType, "Standard", "IntegerNumber", "DecimalNumber", "Alphanumeric", "Name");

class InputField : public Selectable, public PointerClickHandler, public DeselectHandler {
public:
    int characterLimit = 0;  // 0 = none; counted in characters, not bytes
    InputContentType contentType = InputContentType::Standard;
    Ref<Text> textComponent;
    Ref<GameObject> placeholder;
    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;

    template <class V> void Fields(V& v) {
        RL_SELECTABLE_FIELDS(v);
        v("text", text_);
        v("characterLimit", characterLimit);
        v("contentType", contentType);
        v("textComponent", textComponent);
        v("placeholder", placeholder);
        v("onValueChanged", onValueChanged);
        v("onEndEdit", onEndEdit);
    }
    const std::string& text() const { return text_; }
    void SetText(const std::string& t);  // filtered and limited; notifies on change
    void SetTextWithoutNotify(const std::string& t);
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();  // ends the edit (onEndEdit)
    // Typed text (UTF-8), as the input system delivers it while focused.
    void AppendText(const std::string& typed);

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& e) override;
    void OnDeselect() override;

private:
    std::string Filter(const std::string& t) const;
    void Refresh();
    std::string text_;
    bool focused_ = false;
};
