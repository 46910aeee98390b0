#pragma once
// The named axes and buttons, loaded from assets/input/axes.json:
//   {"axes": [{"name": "Horizontal", "type": "keys", "positive": "RightArrow", "negative": "LeftArrow",
//              "altPositive": "D", "altNegative": "A", "gravity": 3, "sensitivity": 3, "dead": 0.001,
//              "snap": true},
//             {"name": "Horizontal", "type": "controller", "axis": "leftx", "dead": 0.19},
//             {"name": "Mouse X", "type": "mouse", "axis": "x", "sensitivity": 0.1}]}
// Several entries may share a name: the axis reads the entry with the largest magnitude. A button name
// reads held while any of its entries' keys is held.
//
// Key smoothing (GetAxis): the value moves towards the pressed direction at `sensitivity` units per
// second and back to 0 at `gravity` units per second; with `snap`, pressing the opposite direction first
// jumps to 0. Time is unscaled, so menus keep working while the game is paused.
#include <string>
#include <vector>

#include "platform/data/Codec.h"
#include "platform/input/KeyCode.h"

enum class AxisSource { Keys = 0, Mouse = 1, Controller = 2 };
RL_ENUM_NAMES(AxisSource, "keys", "mouse", "controller");

struct AxisBinding {
    std::string name;
    AxisSource type = AxisSource::Keys;
    KeyCode positive = KeyCode::None, negative = KeyCode::None;
    KeyCode altPositive = KeyCode::None, altNegative = KeyCode::None;
    float gravity = 3.0f;
    float sensitivity = 3.0f;
    float dead = 0.001f;
    bool snap = false;
    bool invert = false;
    std::string axis;  // mouse: "x", "y", "wheel"; controller: "leftx" ... "righttrigger", or "triggers"
    template <class V> void Fields(V& v) {
        v("name", name);
        v("type", type);
        v("positive", positive);
        v("negative", negative);
        v("altPositive", altPositive);
        v("altNegative", altNegative);
        v("gravity", gravity);
        v("sensitivity", sensitivity);
        v("dead", dead);
        v("snap", snap);
        v("invert", invert);
        v("axis", axis);
    }
};

struct AxisFile {
    std::string comment;
    std::vector<AxisBinding> axes;
    template <class V> void Fields(V& v) {
        v("comment", comment);
        v("axes", axes);
    }
};

// Smoothing of one keyboard axis entry, one frame: from `value` towards the keys' target (-1, 0, 1).
float SmoothKeyAxis(float value, int target, float sensitivity, float gravity, bool snap, float dt);
