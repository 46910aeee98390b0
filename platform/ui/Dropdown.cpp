/*
 * Keeps a chosen index within the options and builds the pop-up list from ordinary UI objects each
 * time it opens. A click toggles between Show and Hide; a row's button calls SetValue and then
 * Hide, and SetValue updates the caption before telling listeners. The list lives on the canvas
 * rather than under the dropdown, so list_ is the link used to remove it.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

RL_COMPONENT(Dropdown, "Dropdown");

void Dropdown::Start() {
    // The loaded value may not fit the options. The empty case is split off because std::clamp
    // needs its low bound not above its high one, and here the high one would be -1.
    value_ = options.empty() ? 0 : std::clamp(value_, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The list is not a child of this object, so it would stay on screen if it were not closed
    // here.
    Hide();
}

void Dropdown::SetValue(int v) {
    int c = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    // Compared after clamping: with three options, SetValue(9) while 2 is chosen notifies nobody.
    if (c == value_) {
        RefreshShownValue();
        return;
    }
    value_ = c;
    RefreshShownValue();
    onValueChanged.Invoke(c);
}

void Dropdown::SetValueWithoutNotify(int v) {
    value_ = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (Text* t = captionText.get())
        t->text = value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[static_cast<size_t>(value_)] : "";
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    if (expanded()) Hide();
    else Show();
}

void Dropdown::Show() {
    // Removes a list that is still open, so there is at most one; the early return below then
    // leaves the dropdown closed.
    Hide();
    auto* rt = gameObject()->GetComponent<RectTransform>();
    Canvas* canvas = rt ? rt->canvas() : nullptr;
    if (!canvas || options.empty()) return;
    // The list goes on the canvas itself, last, so it draws over everything; a transparent blocker
    // behind it closes the list on a click anywhere else.
    Engine& e = *Engine::current();
    GameObject* root = e.CreateObject("Dropdown List", canvas->transform());
    auto* rootRt = root->AddComponent<RectTransform>();
    rootRt->anchorMin = {0, 0};
    rootRt->anchorMax = {1, 1};
    rootRt->sizeDelta = {0, 0};
    auto* blocker = root->AddComponent<Image>();
    // RaycastAll does not look at colour, so a fully clear image can still catch the click.
    blocker->color = Color::clear();
    auto* close = root->AddComponent<Button>();
    // The listeners hold a Ref and check it, since the dropdown may be gone when a click comes.
    Ref<Dropdown> self = this;
    close->onClick.AddListener([self] {
        if (Dropdown* d = self.get()) d->Hide();
    });

    // Place the list under the dropdown's rectangle, in canvas units.
    Vec2 corners[4];
    rt->GetScreenCorners(corners);
    float s = canvas->currentScale();
    // Screen pixels divided by the scale give canvas units: a corner at x 200 with scale 2 lies at
    // 100.
    float left = corners[0].x / s, bottom = corners[0].y / s, width = (corners[3].x - corners[0].x) / s;
    float height = itemHeight * static_cast<float>(options.size());
    GameObject* panel = e.CreateObject("Options", root->transform());
    auto* prt = panel->AddComponent<RectTransform>();
    prt->anchorMin = prt->anchorMax = {0, 0};
    // The panel hangs by its top left corner from the dropdown's bottom left one.
    prt->pivot = {0, 1};
    prt->anchoredPosition = {left, bottom};
    prt->sizeDelta = {width, height};
    auto* bg = panel->AddComponent<Image>();
    bg->color = {0.12f, 0.13f, 0.16f, 0.96f};
    for (size_t i = 0; i < options.size(); ++i) {
        GameObject* item = e.CreateObject("Item " + std::to_string(i) + ": " + options[i], panel->transform());
        auto* irt = item->AddComponent<RectTransform>();
        irt->anchorMin = {0, 1};
        irt->anchorMax = {1, 1};
        irt->pivot = {0.5f, 1};
        // Rows are pinned to the panel's top edge and step down: at height 40, row 2 sits at -80.
        irt->anchoredPosition = {0, -itemHeight * static_cast<float>(i)};
        irt->sizeDelta = {0, itemHeight};
        auto* img = item->AddComponent<Image>();
        img->color = static_cast<int>(i) == value_ ? Color{0.25f, 0.45f, 0.85f, 1} : Color{0.18f, 0.19f, 0.23f, 1};
        auto* b = item->AddComponent<Button>();
        int index = static_cast<int>(i);
        b->onClick.AddListener([self, index] {
            if (Dropdown* d = self.get()) {
                d->SetValue(index);
                d->Hide();
            }
        });
        GameObject* label = e.CreateObject("Label", item->transform());
        auto* lrt = label->AddComponent<RectTransform>();
        lrt->anchorMin = {0, 0};
        lrt->anchorMax = {1, 1};
        lrt->sizeDelta = {-20, 0};
        auto* t = label->AddComponent<Text>();
        t->text = options[i];
        t->fontSize = static_cast<int>(itemHeight * 0.55f);
        t->alignment = TextAnchor::MiddleLeft;
        // The caption's size wins over the one derived from the row height (22 for 40).
        if (Text* cap = captionText.get()) t->fontSize = cap->fontSize;
    }
    list_ = root;
}

void Dropdown::Hide() {
    if (GameObject* l = list_.get()) Destroy(l);
    // Cleared at once, so expanded() is false from here on.
    list_ = nullptr;
}
