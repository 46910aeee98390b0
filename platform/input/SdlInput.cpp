/*
 * Translates SDL events into InputSystem feed calls, replacing SDL's own ids, button orders and
 * units with small indices, KeyCode values and bottom-left pixel positions. Open picks up devices
 * that are already connected, Handle then processes one event at a time, including controllers
 * that come and go, and Close releases what was opened. The open controllers, the accelerometer
 * and the table of active fingers live in file-level variables, so there is one shared input state
 * for the whole process. That state has no locking, so the calls must not overlap across threads.
 */
#include "platform/input/SdlInput.h"

#include <SDL2/SDL.h>

#include <map>

#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"

namespace {
constexpr int kMaxPads = 4;
// A slot's position is the controller number reported to InputSystem, and it stays the same until
// that controller is removed. A null pointer marks a free slot.
SDL_GameController* g_pads[kMaxPads] = {};
// Instance ids parallel to g_pads. The two arrays must change together: -1 goes with a null
// pointer.
SDL_JoystickID g_padIds[kMaxPads] = {-1, -1, -1, -1};
SDL_Sensor* g_accel = nullptr;
// Maps SDL's finger ids to the small touch ids handed out in Handle. An entry lives from finger
// down to finger up.
std::map<SDL_FingerID, int> g_fingers;

// Scancodes name physical positions, so the result does not depend on the keyboard layout. Runs
// that both enums order alike are mapped by offset and the rest by the switch; a key with no
// counterpart becomes None.
KeyCode FromScancode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (s - SDL_SCANCODE_A));
    // SDL places 0 after 9 while KeyCode places Alpha0 before Alpha1, so only 1 to 9 can use the
    // offset and 0 is left to the switch. The keypad digits are split for the same reason.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (s - SDL_SCANCODE_F1));
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (s - SDL_SCANCODE_KP_1));
    switch (s) {
        case SDL_SCANCODE_0: return KeyCode::Alpha0;
        case SDL_SCANCODE_KP_0: return KeyCode::Keypad0;
        case SDL_SCANCODE_SPACE: return KeyCode::Space;
        case SDL_SCANCODE_RETURN: return KeyCode::Return;
        case SDL_SCANCODE_KP_ENTER: return KeyCode::KeypadEnter;
        case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
        case SDL_SCANCODE_AC_BACK: return KeyCode::Escape;  // the Android back key
        case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
        case SDL_SCANCODE_TAB: return KeyCode::Tab;
        case SDL_SCANCODE_DELETE: return KeyCode::Delete;
        case SDL_SCANCODE_INSERT: return KeyCode::Insert;
        case SDL_SCANCODE_HOME: return KeyCode::Home;
        case SDL_SCANCODE_END: return KeyCode::End;
        case SDL_SCANCODE_PAGEUP: return KeyCode::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return KeyCode::PageDown;
        case SDL_SCANCODE_UP: return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
        case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
        case SDL_SCANCODE_LSHIFT: return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT: return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL: return KeyCode::LeftControl;
        case SDL_SCANCODE_RCTRL: return KeyCode::RightControl;
        case SDL_SCANCODE_LALT: return KeyCode::LeftAlt;
        case SDL_SCANCODE_RALT: return KeyCode::RightAlt;
        case SDL_SCANCODE_MINUS: return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS: return KeyCode::Equals;
        case SDL_SCANCODE_COMMA: return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD: return KeyCode::Period;
        case SDL_SCANCODE_SLASH: return KeyCode::Slash;
        case SDL_SCANCODE_SEMICOLON: return KeyCode::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return KeyCode::Quote;
        case SDL_SCANCODE_LEFTBRACKET: return KeyCode::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return KeyCode::RightBracket;
        case SDL_SCANCODE_BACKSLASH: return KeyCode::Backslash;
        case SDL_SCANCODE_GRAVE: return KeyCode::BackQuote;
        default: return KeyCode::None;
    }
}

// SDL's controller buttons to the layout of the bindings (0 A, 1 B, 2 X, 3 Y, 4 LB, 5 RB, 6 Back, 7 Start,
// 8 left stick, 9 right stick, 10 guide, 11-14 d-pad).
int ButtonIndex(Uint8 b) {
    // SDL numbers these buttons in another order, with Back, Guide and Start ahead of the shoulder
    // buttons, so the value cannot be passed through. Buttons outside the layout give -1, which
    // Handle drops.
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return 0;
        case SDL_CONTROLLER_BUTTON_B: return 1;
        case SDL_CONTROLLER_BUTTON_X: return 2;
        case SDL_CONTROLLER_BUTTON_Y: return 3;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
        case SDL_CONTROLLER_BUTTON_BACK: return 6;
        case SDL_CONTROLLER_BUTTON_START: return 7;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 8;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 9;
        case SDL_CONTROLLER_BUTTON_GUIDE: return 10;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return 11;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return 12;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return 13;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return 14;
        default: return -1;
    }
}

// Finds the slot of a connected controller by instance id, or -1 if it holds none, as for a
// controller that arrived when the slots were full.
int PadOf(SDL_JoystickID id) {
    for (int i = 0; i < kMaxPads; ++i)
        if (g_padIds[i] == id) return i;
    return -1;
}

// Takes a device index, which is valid only for the current device list, whereas ClosePad and the
// button and axis events use the lasting instance id. Joysticks without a controller mapping are
// ignored.
void OpenPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A controller present at start-up can be met twice, once in Open's loop and again through
    // SDL's device-added event. Without this test it would take two slots.
    if (PadOf(id) >= 0) return;
    for (int i = 0; i < kMaxPads; ++i) {
        // The lowest free slot wins: if controller 0 is unplugged while 1 stays, the next one to
        // arrive becomes 0. With all four slots taken the loop ends and the newcomer is ignored.
        if (g_pads[i]) continue;
        g_pads[i] = SDL_GameControllerOpen(deviceIndex);
        // The id is stored only after a successful open, so a failure leaves the slot free.
        if (!g_pads[i]) return;
        g_padIds[i] = id;
        const char* name = SDL_GameControllerName(g_pads[i]);
        InputSystem::FeedControllerAdded(i, name ? name : "Controller");
        Log::Info("Input: controller {} connected: {}", i, name ? name : "?");
        return;
    }
}

// An id that has no slot is ignored, so a removal event for a controller that was never opened
// does no harm.
void ClosePad(SDL_JoystickID id) {
    int i = PadOf(id);
    if (i < 0) return;
    SDL_GameControllerClose(g_pads[i]);
    g_pads[i] = nullptr;
    g_padIds[i] = -1;
    InputSystem::FeedControllerRemoved(i);
}
}  // namespace

// Opens controllers through the same path as hot-plugging, then tries accelerometers in turn until
// one opens.
void SdlInput::Open() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            g_accel = SDL_SensorOpen(i);
            if (g_accel) break;
        }
    // Supplies a starting reading of one unit along -z, and the flag tells InputSystem whether an
    // accelerometer was opened.
    InputSystem::FeedAcceleration({0, 0, -1}, g_accel != nullptr);
}

void SdlInput::Close() {
    // Going through ClosePad also reports each controller as removed, so InputSystem does not keep
    // it as connected.
    for (int i = 0; i < kMaxPads; ++i)
        if (g_pads[i]) ClosePad(g_padIds[i]);
    if (g_accel) SDL_SensorClose(g_accel);
    g_accel = nullptr;
    g_fingers.clear();
}

void SdlInput::Handle(const SDL_Event& e, float scale, int height) {
    // Scales to drawable pixels and flips y, because SDL counts down from the top. With scale 2
    // and height 1200, window y = 100 becomes 1200 - 200 = 1000. The height is already in pixels
    // and must not be scaled again.
    auto pos = [&](int x, int y) { return Vec2{x * scale, static_cast<float>(height) - y * scale}; };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat sends further key-down events while a key is held; dropping them leaves
            // one press per physical press. Repeated characters still arrive through
            // SDL_TEXTINPUT.
            if (e.key.repeat) return;
            InputSystem::FeedKey(FromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            return;
        case SDL_TEXTINPUT:
            InputSystem::FeedText(e.text.text);
            return;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // touches arrive as fingers
            InputSystem::FeedMouseMove(pos(e.motion.x, e.motion.y));
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            // The position is fed before the button, so the click is handled at the place where it
            // happened even if no motion event came first. Buttons other than left, right and
            // middle still move the pointer.
            InputSystem::FeedMouseMove(pos(e.button.x, e.button.y));
            if (b >= 0) InputSystem::FeedMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            return;
        }
        case SDL_MOUSEWHEEL:
            InputSystem::FeedScroll({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger ids become small numbers: the lowest free one, like a phone's.
            int id;
            auto it = g_fingers.find(e.tfinger.fingerId);
            if (it != g_fingers.end()) {
                id = it->second;
            } else {
                // Motion or release of a finger with no entry, for instance after Close cleared
                // the table, is ignored rather than starting a touch halfway through.
                if (e.type != SDL_FINGERDOWN) return;
                // Counts up from 0 to the first id not in use: with fingers 0 and 2 down, a new
                // finger gets 1.
                id = 0;
                auto taken = [&](int n) {
                    for (auto& [k, v] : g_fingers)
                        if (v == n) return true;
                    return false;
                };
                while (taken(id)) ++id;
                g_fingers[e.tfinger.fingerId] = id;
            }
            // SDL gives finger positions as fractions of the window, so they are multiplied by the
            // window size before pos applies the pixel scale and the flip. A fraction of 0.5 in an
            // 800 wide window is x = 400, or 800 pixels at scale 2.
            int winW = 0, winH = 0;
            if (SDL_Window* win = SDL_GetWindowFromID(e.tfinger.windowID)) SDL_GetWindowSize(win, &winW, &winH);
            Vec2 p = pos(static_cast<int>(e.tfinger.x * winW), static_cast<int>(e.tfinger.y * winH));
            TouchPhase ph = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                            : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                     : TouchPhase::Moved;
            InputSystem::FeedTouch(id, ph, p);
            // The entry is erased only after the Ended phase has been fed under its id, which then
            // becomes free for the next finger.
            if (e.type == SDL_FINGERUP) g_fingers.erase(e.tfinger.fingerId);
            return;
        }
        case SDL_CONTROLLERDEVICEADDED:
            OpenPad(e.cdevice.which);
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            ClosePad(e.cdevice.which);
            return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            int pad = PadOf(e.cbutton.which), b = ButtonIndex(e.cbutton.button);
            if (pad >= 0 && b >= 0) InputSystem::FeedControllerButton(pad, b, e.type == SDL_CONTROLLERBUTTONDOWN);
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            int pad = PadOf(e.caxis.which);
            if (pad < 0) return;
            // Maps SDL's 16-bit range to about -1 to 1, and triggers, which start at 0, to 0 to 1;
            // 16384 gives roughly 0.5. No dead zone is applied, and the stick y axes keep SDL's
            // sign, positive downwards.
            float v = static_cast<float>(e.caxis.value) / 32767.0f;
            ControllerAxis a;
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: a = ControllerAxis::LeftX; break;
                case SDL_CONTROLLER_AXIS_LEFTY: a = ControllerAxis::LeftY; break;
                case SDL_CONTROLLER_AXIS_RIGHTX: a = ControllerAxis::RightX; break;
                case SDL_CONTROLLER_AXIS_RIGHTY: a = ControllerAxis::RightY; break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: a = ControllerAxis::LeftTrigger; break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: a = ControllerAxis::RightTrigger; break;
                default: return;
            }
            InputSystem::FeedControllerAxis(pad, a, v);
            return;
        }
        case SDL_SENSORUPDATE:
            // Other sensors may report too, so only the opened accelerometer is accepted. SDL
            // gives m/s², and the division turns that into multiples of standard gravity.
            if (g_accel && e.sensor.which == SDL_SensorGetInstanceID(g_accel))
                InputSystem::FeedAcceleration({e.sensor.data[0] / SDL_STANDARD_GRAVITY, e.sensor.data[1] / SDL_STANDARD_GRAVITY,
                                               e.sensor.data[2] / SDL_STANDARD_GRAVITY},
                                              true);
            return;
        default:
            return;
    }
}
