#pragma once
// Samples the devices and the script once per frame (FrameStart, before everything else of the frame)
// and keeps the state the Input functions read. The window backend feeds device events through the
// Feed* functions between frames; they are applied at the next sample, in arrival order.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputAxes.h"

class InputSystem : public EngineSystem {
public:
    InputSystem();
    ~InputSystem() override;
    // The current engine's input system, added on first use.
    static InputSystem* Get();

    void FrameStart() override;
    void ApplicationPause(bool paused) override;  // releases everything held, so nothing sticks

    // Replaces the axis bindings (tests); LoadBindings reads assets/input/axes.json.
    void SetBindings(std::vector<AxisBinding> bindings);
    bool LoadBindings();
    const std::vector<AxisBinding>& bindings() const;

    // Device feed (window backend).
    static void FeedKey(KeyCode key, bool down);
    static void FeedMouseMove(const Vec2& pos);  // bottom-left origin
    static void FeedMouseButton(int button, bool down);
    static void FeedScroll(const Vec2& steps);
    static void FeedTouch(int fingerId, TouchPhase phase, const Vec2& pos);
    static void FeedText(const std::string& utf8);
    static void FeedControllerAdded(int pad, const std::string& name);
    static void FeedControllerRemoved(int pad);
    static void FeedControllerButton(int pad, int button, bool down);
    static void FeedControllerAxis(int pad, ControllerAxis axis, float value);
    static void FeedAcceleration(const Vec3& g, bool hasSensor);
    static void FeedFocusLost();  // releases every held key and button
};
