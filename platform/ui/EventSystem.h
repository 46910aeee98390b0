#pragma once
// Pointer input for the UI. Every pointer (the mouse, id -1, and each touch, by finger id) is tracked on
// its own, so two fingers can hold two buttons (throttle and steer) at once. Each frame the UI system:
//   1. lays out every canvas (RectTransform rectangles to screen pixels),
//   2. finds, per pointer, the topmost raycast-target graphic under it (last drawn first),
//   3. sends enter/exit as a pointer moves between elements, down when it is pressed, up to the element
//      that took the down when it is released, and click when it is released over that same element.
// An event goes to the first object, from the graphic hit up through its parents, that has a component
// handling it (a label inside a button passes its hits to the button). Enter and exit go to every object
// of that chain.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/RenderBackend.h"

class GameObject;
class Graphic;
class Canvas;

struct PointerEventData {
    int pointerId = -1;          // -1 the mouse (left button), -2 right, -3 middle; touches: finger id >= 0
    Vec2 position;               // screen pixels, bottom-left origin
    Vec2 delta;                  // since the last frame
    Vec2 pressPosition;
    Ref<GameObject> pointerEnter;    // the object the pointer is over (the graphic hit)
    Ref<GameObject> pointerPress;    // the object that took the down
    Ref<GameObject> rawPointerPress; // the graphic hit at the down
    bool eligibleForClick = false;
    bool dragging = false;
    int clickCount = 0;
};

// Components implement the events they handle; the UI system finds them by these bases.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};

// Told when keyboard focus moves away (an input field ends its edit).
class DeselectHandler {
public:
    virtual ~DeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

class EventSystem : public EngineSystem {
public:
    EventSystem();
    ~EventSystem() override;
    // The current engine's UI system, added (after the input system) on first use.
    static EventSystem* Get();

    void FrameStart() override;  // layout, pointers, events (after input has been read)
    void SceneLoaded() override;

    // Lays every canvas out for the current screen now.
    void Layout();
    // Layout on read (headless runs): a frame whose start has no pointer to place leaves its layout to
    // the first reader of a laid-out rectangle (RectTransform), which lays the canvases out then; from
    // that read on, until the next scene load, every frame lays them out at its start again. A race whose
    // HUD nobody reads lays nothing out.
    static void SetLayoutOnRead(bool on) { layoutOnRead_ = on; }
    static bool layoutOnRead() { return layoutOnRead_; }
    // A reader is about to read the layout: lays out the frame's canvases if their layout was left.
    void LayoutForRead();
    // The raycast-target graphics under a screen point, topmost first.
    std::vector<Graphic*> RaycastAll(const Vec2& screen);
    // True when any pointer is over a UI element (game code ignores such presses for the world).
    bool IsPointerOverGameObject(int pointerId = -1) const;
    // The element that has keyboard focus (an input field being edited), or nullptr.
    GameObject* currentSelected() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* go);

    // Draws the canvases into the overlay list (the render system calls this).
    void Draw(OverlayDrawList& list);
    const std::vector<Canvas*>& canvasesInOrder();

private:
    struct PointerState {
        int id;
        PointerEventData data;
        std::vector<Ref<GameObject>> hovered;  // the chain under the pointer, deepest first
        Ref<GameObject> clickTarget;
        Ref<GameObject> dragTarget;
        bool down = false;
        bool seen = false;
    };
    struct DrawEntry {
        Ref<Graphic> graphic;
        Rect rect;
        Mat4 toScreen;
        float alpha;
        bool blocksRaycasts;
    };
    struct CanvasEntry {
        Ref<Canvas> canvas;
        std::vector<DrawEntry> entries;  // draw order
    };
    void LayoutInto(std::vector<CanvasEntry>& out);
    void ProcessPointer(int id, const Vec2& pos, bool down, bool pressedThisFrame, bool releasedThisFrame,
                        bool hovers);
    void UpdateHover(PointerState& p, GameObject* hit);
    void Release(PointerState& p, GameObject* hit);
    PointerState& State(int id);
    std::vector<PointerState> pointers_;
    std::vector<CanvasEntry> layout_;
    std::vector<CanvasEntry> drawLayout_;  // Draw's own layout (after the frame's updates), refilled in place
    static inline bool layoutOnRead_ = false;
    bool layoutLeft_ = false;  // this frame's start laid nothing out and no one has read the layout since
    bool layoutRead_ = false;  // the layout was read in this scene: every frame lays out at its start
    std::vector<Canvas*> canvasOrder_;
    std::vector<Canvas*> canvasScratch_;
    std::vector<Graphic*> graphicScratch_;
    Ref<GameObject> selected_;
    std::shared_ptr<bool> alive_;
};

