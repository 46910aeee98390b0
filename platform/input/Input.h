#pragma once
// The input service game code reads. State is sampled once per frame, before any Start or Update: a key
// pressed during a frame reads GetKeyDown in the next frame only, held keys read GetKey until released.
//
// Named axes and buttons come from assets/input/axes.json (see InputAxes.h): "Horizontal", "Vertical",
// "Jump", "Mouse X", "Mouse Y", "Mouse ScrollWheel", "Submit", "Cancel", and the controller names
// "LeftAnalogHorizontal", "RT", "A", "Start" and so on. Keyboard axes are smoothed (GetAxis); GetAxisRaw
// gives -1, 0 or 1 for keys and the dead-zoned value for sticks.
//
// Sources: the window's devices (keyboard, mouse, game controllers through SDL's controller API, touches,
// a device accelerometer), and the scripted source that headless runs and tests drive:
//     Input::Script().SetAxis("Vertical", 1);     // holds until cleared
//     Input::Script().PressKey(KeyCode::Escape);  // down at the next frame, held until released
// Screen positions are pixels from the bottom-left corner.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/KeyCode.h"

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
RL_ENUM_NAMES(TouchPhase, "Began", "Moved", "Stationary", "Ended", "Canceled");

struct Touch {
    int fingerId = 0;
    Vec2 position;       // pixels, bottom-left origin
    Vec2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
    float deltaTime = 0;
    int tapCount = 1;
};

class ScriptedInput;

namespace Input {
bool GetKey(KeyCode key);
bool GetKeyDown(KeyCode key);
bool GetKeyUp(KeyCode key);
bool anyKey();      // any key, mouse or controller button held
bool anyKeyDown();  // any went down this frame

// Named axes: an unknown name logs one error and reads 0.
float GetAxis(std::string_view name);
float GetAxisRaw(std::string_view name);
bool HasAxis(std::string_view name);
bool GetButton(std::string_view name);
bool GetButtonDown(std::string_view name);
bool GetButtonUp(std::string_view name);
void ResetInputAxes();  // smoothed axes back to 0, until keys are pressed again

Vec2 mousePosition();
Vec2 mouseDelta();        // pixels since the last frame
Vec2 mouseScrollDelta();  // wheel steps this frame; y positive away from the user
bool mousePresent();
bool GetMouseButton(int button);  // 0 left, 1 right, 2 middle
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);

int touchCount();
Touch GetTouch(int index);  // by index into this frame's touches; an empty Touch when out of range
const std::vector<Touch>& touches();
bool touchSupported();
// When true (the default on the android and ios platforms), the left mouse button also reads as touch 0.
bool simulateTouchWithMouse();
void SetSimulateTouchWithMouse(bool on);

// Device acceleration in g, in the device's axes (x right, y up the screen, z out of the screen); a phone
// lying flat reads (0, 0, -1). Without a sensor the desktop simulates tilt from the "Tilt" axis (the
// steering keys): x = the axis value.
Vec3 acceleration();

// Game controllers: connected count, and the names of the first.
int controllerCount();
std::string controllerName(int index = 0);
float GetControllerAxis(ControllerAxis axis, int pad = 0);  // raw -1..1 (triggers 0..1)

// Text typed this frame (UTF-8), for text fields.
const std::string& inputString();

ScriptedInput& Script();
}  // namespace Input

// Drives input from code. Changes take effect at the start of the next frame, like device events.
class ScriptedInput {
public:
    void PressKey(KeyCode key);
    void ReleaseKey(KeyCode key);
    void TapKey(KeyCode key);  // down in the next frame, up in the one after
    // Overrides a named axis (GetAxis and GetAxisRaw read the value as it is) until cleared.
    void SetAxis(const std::string& name, float value);
    void ClearAxis(const std::string& name);
    // Holds a named button (its positive key) down or releases it.
    void SetButton(const std::string& name, bool down);
    void SetMousePosition(const Vec2& pos);
    void SetMouseButton(int button, bool down);
    void Scroll(const Vec2& steps);
    // Touches by finger id: begin, move, end. A touch stays Stationary while it is not moved.
    void BeginTouch(int fingerId, const Vec2& pos);
    void MoveTouch(int fingerId, const Vec2& pos);
    void EndTouch(int fingerId);
    void SetAcceleration(const Vec3& g);
    void ClearAcceleration();
    void SetControllerAxis(ControllerAxis axis, float value, int pad = 0);
    void SetControllerButton(int button, bool down, int pad = 0);
    void ConnectController(const std::string& name = "Scripted Controller");
    void TypeText(const std::string& utf8);
    // Releases everything the script holds and clears every override.
    void Reset();
};
