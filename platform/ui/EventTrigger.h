#pragma once
// Pointer events wired in data to named operations, for elements without a widget of their own:
//   {"type": "EventTrigger", "pointerDown": [{"target": "car", "method": "Throttle", "arg": true}],
//    "pointerUp": [...]}
// Each list runs like a UIEvent; the event value passed to calls without "arg" is the pointer id.
#include "platform/data/Registry.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UIEvent.h"

class EventTrigger : public Component,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerEnterHandler,
                     public PointerExitHandler,
                     public PointerClickHandler {
public:
    UIEvent<int> pointerDown, pointerUp, pointerEnter, pointerExit, pointerClick;
    template <class V> void Fields(V& v) {
        v("pointerDown", pointerDown);
        v("pointerUp", pointerUp);
        v("pointerEnter", pointerEnter);
        v("pointerExit", pointerExit);
        v("pointerClick", pointerClick);
    }
    void OnPointerDown(PointerEventData& e) override { pointerDown.Invoke(e.pointerId); }
    void OnPointerUp(PointerEventData& e) override { pointerUp.Invoke(e.pointerId); }
    void OnPointerEnter(PointerEventData& e) override { pointerEnter.Invoke(e.pointerId); }
    void OnPointerExit(PointerEventData& e) override { pointerExit.Invoke(e.pointerId); }
    void OnPointerClick(PointerEventData& e) override { pointerClick.Invoke(e.pointerId); }
};
