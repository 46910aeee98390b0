/*
 * Puts keyboard keys, mouse buttons and controller buttons in one dense integer range, so a single
 * index can stand for any of them, and gives analogue axes a small enum of their own. Each enum is
 * followed by its names in enumerator order, which ties the values to the text used in data.
 * SdlInput.cpp computes many codes as an offset from the first of a run, so the order of the
 * enumerators matters as much as their names.
 */
#pragma once
// Physical keys, mouse buttons and game-controller buttons, by the names data files use ("LeftShift",
// "Return", "JoystickButton0"). Controller buttons follow the common layout: 0 A, 1 B, 2 X, 3 Y,
// 4 LB, 5 RB, 6 Back, 7 Start, 8 left stick click, 9 right stick click, 10 guide, 11-14 d-pad up, down,
// left, right; 15-19 are spare.
#include <string_view>

#include "platform/data/Codec.h"

// A to Z, Alpha1 to Alpha9, F1 to F12, Keypad1 to Keypad9 and the JoystickButton run must stay
// ascending and without gaps, because codes are computed from the first of each run. A is 1, so
// the third letter, C, is 1 + 2 = 3.
enum class KeyCode {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Minus, Equals, Comma, Period, Slash, Semicolon, Quote, LeftBracket, RightBracket, Backslash, BackQuote,
    KeypadEnter, Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    Mouse0, Mouse1, Mouse2,
    JoystickButton0, JoystickButton1, JoystickButton2, JoystickButton3, JoystickButton4,
    JoystickButton5, JoystickButton6, JoystickButton7, JoystickButton8, JoystickButton9,
    JoystickButton10, JoystickButton11, JoystickButton12, JoystickButton13, JoystickButton14,
    JoystickButton15, JoystickButton16, JoystickButton17, JoystickButton18, JoystickButton19,
    Count
};
// Names match enumerators by position and Count has none. A key added to one list must go into the
// same place in the other, or the names after it shift.
RL_ENUM_NAMES(KeyCode, "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Space", "Return", "Escape", "Backspace", "Tab", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Minus", "Equals", "Comma", "Period", "Slash", "Semicolon", "Quote", "LeftBracket", "RightBracket",
    "Backslash", "BackQuote",
    "KeypadEnter", "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7",
    "Keypad8", "Keypad9",
    "Mouse0", "Mouse1", "Mouse2",
    "JoystickButton0", "JoystickButton1", "JoystickButton2", "JoystickButton3", "JoystickButton4",
    "JoystickButton5", "JoystickButton6", "JoystickButton7", "JoystickButton8", "JoystickButton9",
    "JoystickButton10", "JoystickButton11", "JoystickButton12", "JoystickButton13", "JoystickButton14",
    "JoystickButton15", "JoystickButton16", "JoystickButton17", "JoystickButton18", "JoystickButton19");

// None is 0 and Count comes last, so an array of this size has a slot for each code, None
// included.
constexpr int kKeyCount = static_cast<int>(KeyCode::Count);
constexpr int kJoystickButtons = 20;
// Does no range check: i must be 0 to kJoystickButtons - 1, since 20 would already yield Count.
// The result does not say which controller the button belongs to.
inline KeyCode JoystickButton(int i) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + i);
}
// KeyCode::None for an unknown name.
KeyCode KeyCodeFromName(std::string_view name);
std::string_view KeyCodeName(KeyCode k);

// Controller axes as bindings name them.
enum class ControllerAxis { LeftX = 0, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
RL_ENUM_NAMES(ControllerAxis, "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger");
