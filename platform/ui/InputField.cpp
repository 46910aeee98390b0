/*
 * Keeps a line of text that is typed and erased at its end, and the focus that decides whether
 * keys reach it. New text passes through Filter, then Refresh shows it. Focus lives both here and
 * in the event system's selection; ActivateInputField and DeactivateInputField keep the two in
 * step, and a key, a deselect or disabling the component all end the edit through the latter.
 */
#include "platform/ui/InputField.h"

#include <cctype>

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/Font.h"

RL_COMPONENT(InputField, "InputField");


std::string InputField::Filter(const std::string& t) const {
    std::string out;
    size_t count = 0;
    for (size_t i = 0; i < t.size();) {
        size_t start = i;
        uint32_t cp = NextCodepoint(t, i);
        if (cp < 0x20 || cp == 0x7F || cp == 0xFFFD) continue;  // control characters and broken bytes
        bool ok = true;
        switch (contentType) {
            case InputContentType::IntegerNumber:
                // `out` holds accepted characters only, so a minus counts as leading even after
                // rejected ones: "a-5" becomes "-5".
                ok = (cp >= '0' && cp <= '9') || (cp == '-' && out.empty());
                break;
            case InputContentType::DecimalNumber:
                ok = (cp >= '0' && cp <= '9') || (cp == '-' && out.empty()) ||
                     (cp == '.' && out.find('.') == std::string::npos);
                break;
            case InputContentType::Alphanumeric:
                ok = cp < 0x80 && std::isalnum(static_cast<int>(cp));
                break;
            case InputContentType::Name:
                ok = (cp < 0x80 && (std::isalnum(static_cast<int>(cp)) || cp == ' ' || cp == '-' || cp == '\'')) ||
                     cp >= 0xC0;
                break;
            case InputContentType::Standard:
                break;
        }
        if (!ok) continue;
        // Checked after the type test, so rejected characters use up none of the limit: for
        // integers with a limit of 2, "1a23" becomes "12".
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        out.append(t, start, i - start);
        ++count;
    }
    return out;
}

void InputField::SetText(const std::string& t) {
    std::string f = Filter(t);
    // Compares the filtered text, so a rejected keystroke notifies nobody.
    if (f == text_) return;
    text_ = f;
    Refresh();
    onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& t) {
    text_ = Filter(t);
    Refresh();
}

void InputField::AppendText(const std::string& typed) {
    // Filters old and new text together, so the limit and the single decimal point hold for the
    // whole line.
    if (!typed.empty()) SetText(text_ + typed);
}

void InputField::ActivateInputField() {
    if (!IsInteractable() || focused_) return;
    focused_ = true;
    if (EventSystem* es = EventSystem::Get()) es->SetSelectedGameObject(gameObject());
    Refresh();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared first, so an OnDeselect arriving while the selection changes returns early instead
    // of running onEndEdit twice.
    focused_ = false;
    if (EventSystem* es = EventSystem::Get())
        if (es->currentSelected() == gameObject()) es->SetSelectedGameObject(nullptr);
    Refresh();
    onEndEdit.Invoke(text_);
}

void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::Start() {
    // Text set through Fields has not been filtered yet.
    text_ = Filter(text_);
    Refresh();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

void InputField::Update() {
    if (!focused_) return;
    AppendText(Input::inputString());
    if (Input::GetKeyDown(KeyCode::Backspace) && !text_.empty()) {
        // Remove the last whole UTF-8 character.
        size_t cut = text_.size() - 1;
        while (cut > 0 && (static_cast<uint8_t>(text_[cut]) & 0xC0) == 0x80) --cut;
        // `cut` has stepped back over continuation bytes (10xxxxxx) to the lead byte: for "aé", 3
        // bytes, it goes from 2 to 1 and leaves "a".
        SetText(text_.substr(0, cut));
    }
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter) ||
        Input::GetKeyDown(KeyCode::Escape))
        DeactivateInputField();
}

void InputField::Refresh() {
    // The caret bar goes into the label only, never into the text passed to callbacks.
    if (Text* t = textComponent.get()) t->text = focused_ ? text_ + "|" : text_;
    if (GameObject* p = placeholder.get()) p->SetActive(text_.empty() && !focused_);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }
