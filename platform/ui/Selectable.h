#pragma once
// Base of the interactive widgets: whether they respond (`interactable`), and the colour tint of their
// target graphic by state (normal, highlighted under the pointer, pressed, disabled).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    template <class V> void Fields(V& v) {
        v("normalColor", normalColor);
        v("highlightedColor", highlightedColor);
        v("pressedColor", pressedColor);
        v("disabledColor", disabledColor);
    }
};

class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler {
public:
    Ref<Graphic> targetGraphic;  // tinted by state; the Graphic on the same object when not set
    ColorBlock colors;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    // Interactable, enabled, active, and no CanvasGroup above it switches interaction off.
    bool IsInteractable() const;
    bool isPressed() const { return pressCount_ > 0; }
    bool isHighlighted() const { return hoverCount_ > 0; }

    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;  // applies the state tint
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

protected:
    bool interactable_ = true;
    int pressCount_ = 0;  // pointers holding it down
    int hoverCount_ = 0;  // pointers over it
};

#define RL_SELECTABLE_FIELDS(v)                \
    v("interactable", interactable_);          \
    v("targetGraphic", targetGraphic);         \
    v("colors", colors)
