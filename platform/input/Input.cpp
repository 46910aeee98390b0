/*
 * Gathers key, mouse, touch, controller, text and acceleration input and turns it into values that
 * game code can read for a frame. The Feed functions and ScriptedInput write raw fields of one
 * shared State between frames, and Sample then derives the frame fields from them. Some values,
 * such as axis overrides and controller state, are read live instead. Sample handles keys first,
 * then mouse, touches, axes and acceleration, because later steps use earlier results. State has
 * no lock, so feeding, sampling and reading must not overlap across threads.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/input/InputSystem.h"

namespace {
constexpr int kPads = 4;
constexpr int kAxes = static_cast<int>(ControllerAxis::Count);

// One controller slot. Both the device feed and the script write here, so the last writer wins.
// Axis values are clamped to -1..1 on the way in.
struct Pad {
    bool connected = false;
    std::string name;
    std::array<float, kAxes> axes{};
    std::array<bool, kJoystickButtons> buttons{};
};

// A finger between samples. Moves only overwrite pos, so several in one frame become a single
// delta against lastPos, which Sample brings up to date.
struct RawTouch {
    Vec2 pos, lastPos;
    bool began = false;  // began since the last sample
    bool ended = false;  // ended since the last sample
    bool reported = false;
    // Decides who may end the touch in bulk: ReleaseDevices ends the unscripted ones,
    // ScriptedInput::Reset the scripted ones.
    bool scripted = false;
};

// Device and script hold separate key arrays, so a key stays held until both let go of it, and
// losing focus does not release scripted keys.
struct State {
    // Raw device and script state, changed by events between frames.
    std::array<bool, kKeyCount> device{}, script{};
    // Since the last sample: a key went down / came up (so a release and a new press between two
    // frames still reads as a press).
    std::array<bool, kKeyCount> latched{}, released{};
    // A tapped key waits in releaseAfter for one sample, moves to releaseNext, and is released by
    // the sample after that.
    std::vector<KeyCode> releaseNext, releaseAfter;  // TapKey releases
    Vec2 mousePos;
    bool mousePresent = false;
    Vec2 scrollPending;
    std::string textPending;
    // Ordered by finger id, so the frame's touch list comes out in ascending id.
    std::map<int, RawTouch> rawTouches;
    // Slot 0 alone drives the named controller axes and the joystick keys; the others are reached
    // through GetControllerAxis.
    Pad pads[kPads];
    Vec3 deviceAccel{0, 0, -1};
    bool hasSensor = false;
    bool scriptAccel = false;
    Vec3 scriptAccelValue;
    // The transparent std::less<> lets a string_view be looked up without building a std::string.
    std::map<std::string, float, std::less<>> axisOverride;

    // What Input reads, fixed for the frame.
    std::array<bool, kKeyCount> held{}, prevHeld{}, down{}, up{};
    Vec2 frameMouse, frameMouseDelta, frameScroll;
    std::vector<Touch> touches;
    std::string text;
    Vec3 accel{0, 0, -1};
    bool simulateTouch = false;
    bool mouseTouchDown = false;
    Vec2 mouseTouchLast;

    std::vector<AxisBinding> bindings;
    // Both run parallel to bindings, index for index, and must be resized whenever the bindings
    // change.
    std::vector<float> smoothed, raw;
    // Per binding, what its `axis` names, worked out when the bindings are set (see ResolveAxes).
    std::vector<int> axisCode;
    std::vector<size_t> tiltBindings;  // the bindings named "Tilt", in order
    // Names already logged as unknown, shared by axis and button lookups, so polling a bad name
    // every frame logs once.
    std::set<std::string, std::less<>> unknownReported;
    bool loaded = false;
};

// Built on first use, so events can be fed before an InputSystem exists. Resetting assigns into
// the same object, so references to it stay valid.
State& S() {
    static State s;
    return s;
}

// Codes outside the table read as not held. The same bound protects Down and Up.
bool Held(KeyCode k) {
    auto i = static_cast<size_t>(k);
    return i < S().held.size() && S().held[i];
}
bool Down(KeyCode k) {
    auto i = static_cast<size_t>(k);
    return i < S().down.size() && S().down[i];
}
bool Up(KeyCode k) {
    auto i = static_cast<size_t>(k);
    return i < S().up.size() && S().up[i];
}

// Rescales what lies beyond the dead zone, so the output starts from 0 at its edge instead of
// jumping. With dead 0.19, an input of 0.595 gives (0.595 - 0.19) / 0.81 = 0.5, and -0.595 gives
// -0.5.
float DeadZone(float v, float dead) {
    float a = std::fabs(v);
    if (a <= dead) return 0;
    // Keeps the divisor 1 - dead below from being zero or negative.
    if (dead >= 1) return 0;
    return std::copysign(std::min(1.0f, (a - dead) / (1 - dead)), v);
}

// Axis codes: a mouse binding's axis (x, y or wheel); a controller binding's axis index, the two triggers
// together, or nothing.
constexpr int kMouseX = 0, kMouseY = 1, kMouseWheel = 2;
// Negative, so they cannot clash with controller axis indices. The mouse codes do overlap those
// indices, so a code has meaning only together with its binding's type.
constexpr int kTriggers = -1, kNoAxis = -2;

// Compares strings once per binding change, which leaves Sample with plain integers. A mouse
// binding with any other axis text falls back to x. Key bindings get a code too, but Sample does
// not use it.
int AxisCode(const AxisBinding& b) {
    if (b.type == AxisSource::Mouse) return b.axis == "y" ? kMouseY : b.axis == "wheel" ? kMouseWheel : kMouseX;
    if (b.axis == "triggers") return kTriggers;
    const auto& names = EnumNames<ControllerAxis>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (b.axis == names[i]) return static_cast<int>(i);
    return kNoAxis;
}

// Must run after every change to the bindings, since Sample indexes axisCode and tiltBindings
// without checking them against the list.
void ResolveAxes(State& s) {
    s.axisCode.clear();
    s.tiltBindings.clear();
    for (size_t i = 0; i < s.bindings.size(); ++i) {
        s.axisCode.push_back(AxisCode(s.bindings[i]));
        if (s.bindings[i].name == "Tilt") s.tiltBindings.push_back(i);
    }
}

// Triggers combine as right minus left, each with its own dead zone applied first: right 1 and
// left 0 gives 1, both fully pulled gives 0.
float ControllerValue(int code, float dead) {
    const Pad& p = S().pads[0];
    if (code == kTriggers)
        return DeadZone(p.axes[static_cast<int>(ControllerAxis::RightTrigger)], dead) -
               DeadZone(p.axes[static_cast<int>(ControllerAxis::LeftTrigger)], dead);
    // An axis name that matched nothing reads as a resting stick.
    if (code < 0) return 0;
    return DeadZone(p.axes[static_cast<size_t>(code)], dead);
}

// Shared by the device and script sources. Only a real change sets a latch, so repeated down
// events for a held key do not count as new presses. Index 0 is refused, so this function leaves
// that slot untouched.
void SetKey(std::array<bool, kKeyCount>& src, KeyCode k, bool down) {
    auto i = static_cast<size_t>(k);
    if (i == 0 || i >= src.size()) return;
    if (down && !src[i]) S().latched[i] = true;
    if (!down && src[i]) S().released[i] = true;
    src[i] = down;
}

// Picks the entry with the largest magnitude, keeping the sign: 0.3 from keys and -0.8 from a
// stick give -0.8. On a tie the earlier entry wins. A null result means that no binding has the
// name, which differs from a value of 0. The pointer refers to a static that the next call
// overwrites, so read it at once.
const float* AxisValue(std::string_view name, bool raw) {
    State& s = S();
    static float v;
    bool found = false;
    float best = 0;
    for (size_t i = 0; i < s.bindings.size(); ++i) {
        if (s.bindings[i].name != name) continue;
        float x = raw ? s.raw[i] : s.smoothed[i];
        if (!found || std::fabs(x) > std::fabs(best)) best = x;
        found = true;
    }
    if (!found) return nullptr;
    v = best;
    return &v;
}
}  // namespace

float SmoothKeyAxis(float value, int target, float sensitivity, float gravity, bool snap, float dt) {
    if (target != 0) {
        if (snap && value * static_cast<float>(target) < 0) value = 0;
        return Mathf::MoveTowards(value, static_cast<float>(target), std::max(0.0f, sensitivity) * dt);
    }
    return Mathf::MoveTowards(value, 0.0f, std::max(0.0f, gravity) * dt);
}

namespace input_detail {
// Returns input to a blank state but keeps the touch simulation setting and the bindings, so a new
// InputSystem need not read the file again. These are saved first because the assignment wipes
// everything, including the per-binding arrays rebuilt afterwards.
void Reset() {
    bool sim = S().simulateTouch;
    auto bindings = std::move(S().bindings);
    bool loaded = S().loaded;
    S() = State{};
    S().simulateTouch = sim;
    S().bindings = std::move(bindings);
    S().loaded = loaded;
    S().smoothed.assign(S().bindings.size(), 0);
    S().raw.assign(S().bindings.size(), 0);
    ResolveAxes(S());
}

void SetBindings(std::vector<AxisBinding> b) {
    S().bindings = std::move(b);
    S().smoothed.assign(S().bindings.size(), 0);
    S().raw.assign(S().bindings.size(), 0);
    // Set even for an empty list, so a failed load is not tried again by the next InputSystem.
    S().loaded = true;
    // A name that was unknown before may exist now, and one that is still missing is worth
    // reporting again.
    S().unknownReported.clear();
    ResolveAxes(S());
}

const std::vector<AxisBinding>& Bindings() { return S().bindings; }
bool BindingsLoaded() { return S().loaded; }

// Used when focus is lost or the application pauses, when release events may not arrive. Key-up
// edges still appear, because Sample compares held with prevHeld. Scripted keys and touches are
// kept, and controllers stay connected.
void ReleaseDevices() {
    State& s = S();
    s.device.fill(false);
    for (auto& [id, t] : s.rawTouches)
        if (!t.scripted) t.ended = true;
    for (Pad& p : s.pads) {
        p.buttons.fill(false);
        p.axes.fill(0);
    }
}

// Call once per frame: each call consumes the latches, scroll and text, so a second call would
// drop this frame's edges.
void Sample(float dt) {
    State& s = S();
    // Runs before held is computed, so a tapped key reads up in this sample. The keys queued since
    // the last sample move up one stage and are still down now.
    for (KeyCode k : s.releaseNext) s.script[static_cast<size_t>(k)] = false;
    s.releaseNext = std::move(s.releaseAfter);
    s.releaseAfter.clear();

    // Must be copied before held is overwritten, since every edge below comes from comparing the
    // two.
    s.prevHeld = s.held;
    // Bitwise on bools (no short circuit), so the loops over every key carry no branches.
    for (size_t i = 0; i < s.held.size(); ++i) s.held[i] = s.device[i] | s.script[i] | s.latched[i];
    // The first controller's buttons read as joystick keys.
    for (int b = 0; b < kJoystickButtons; ++b)
        if (s.pads[0].buttons[static_cast<size_t>(b)]) s.held[static_cast<size_t>(JoystickButton(b))] = true;
    // A key pressed and released between two samples has its source flag off but its latch on: it
    // reads held and down now, then up in the next sample.
    for (size_t i = 0; i < s.held.size(); ++i) {
        const bool held = s.held[i], prev = s.prevHeld[i];
        // Held last frame, then released and pressed again in between. Plain comparison would see
        // no change, so both up and down are set for this frame.
        const bool repressed = s.latched[i] & s.released[i] & prev;
        s.down[i] = held & (!prev | repressed);
        s.up[i] = (!held & prev) | repressed;
        s.latched[i] = s.released[i] = false;
    }

    // Taken before frameMouse moves on, so it covers all movement since the last sample.
    s.frameMouseDelta = s.mousePos - s.frameMouse;
    s.frameMouse = s.mousePos;
    s.frameScroll = s.scrollPending;
    s.scrollPending = {};
    s.text = std::move(s.textPending);
    // A moved-from string has unspecified contents, so it is emptied explicitly before new text is
    // appended.
    s.textPending.clear();

    // Touches: one entry per finger this frame.
    s.touches.clear();
    // The iterator advances inside the body, because erasing a finished touch already yields the
    // next one.
    for (auto it = s.rawTouches.begin(); it != s.rawTouches.end();) {
        RawTouch& t = it->second;
        Touch out;
        out.fingerId = it->first;
        out.position = t.pos;
        out.deltaPosition = t.pos - t.lastPos;
        out.deltaTime = dt;
        if (t.began) out.phase = TouchPhase::Began;
        else if (t.ended) out.phase = TouchPhase::Ended;
        else if (out.deltaPosition.x != 0 || out.deltaPosition.y != 0) out.phase = TouchPhase::Moved;
        else out.phase = TouchPhase::Stationary;
        s.touches.push_back(out);
        t.lastPos = t.pos;
        bool wasBegan = t.began;
        t.began = false;
        // A quick tap reads Began in this frame and stays in the map, so that the next frame can
        // report Ended before it is removed.
        if (t.ended && !wasBegan) {
            it = s.rawTouches.erase(it);  // reported as ended: gone
        } else {
            ++it;  // began and ended between two frames: ended is reported next frame
        }
    }
    // Uses this frame's key and mouse results, so it has to follow them. The frame of release
    // still yields a touch, with phase Ended.
    if (s.simulateTouch) {
        bool down = s.held[static_cast<size_t>(KeyCode::Mouse0)];
        bool was = s.prevHeld[static_cast<size_t>(KeyCode::Mouse0)];
        if (down || was) {
            Touch t;
            t.fingerId = 0;
            t.position = s.frameMouse;
            // A new press has no earlier position to compare with, so its delta is zero.
            t.deltaPosition = was ? s.frameMouse - s.mouseTouchLast : Vec2{};
            t.deltaTime = dt;
            t.phase = !was ? TouchPhase::Began
                           : !down ? TouchPhase::Ended
                                   : (t.deltaPosition.x != 0 || t.deltaPosition.y != 0) ? TouchPhase::Moved
                                                                                        : TouchPhase::Stationary;
            s.mouseTouchLast = s.frameMouse;
            // A real or scripted finger 0 takes precedence, so one id does not appear twice in the
            // list.
            bool taken = std::any_of(s.touches.begin(), s.touches.end(), [](const Touch& x) { return x.fingerId == 0; });
            if (!taken) s.touches.insert(s.touches.begin(), t);
        }
    }

    // Axes.
    for (size_t i = 0; i < s.bindings.size(); ++i) {
        const AxisBinding& b = s.bindings[i];
        float raw = 0, smooth = 0;
        switch (b.type) {
            case AxisSource::Keys: {
                // Opposite keys held together cancel out to 0.
                int target = ((Held(b.positive) || Held(b.altPositive)) ? 1 : 0) -
                             ((Held(b.negative) || Held(b.altNegative)) ? 1 : 0);
                raw = static_cast<float>(target);
                // The stored value already has the inversion applied, so it is undone before
                // smoothing and applied again below. Without this, an inverted axis would start
                // each step from the wrong side of 0.
                smooth = SmoothKeyAxis(s.smoothed[i] * (b.invert ? -1.0f : 1.0f), target, b.sensitivity, b.gravity, b.snap, dt);
                if (std::fabs(smooth) < b.dead) smooth = 0;
                break;
            }
            case AxisSource::Mouse:
                raw = s.axisCode[i] == kMouseY       ? s.frameMouseDelta.y
                      : s.axisCode[i] == kMouseWheel ? s.frameScroll.y
                                                     : s.frameMouseDelta.x;
                // Mouse movement is already an amount per frame, so it is scaled but neither
                // smoothed nor multiplied by dt.
                raw *= b.sensitivity;
                smooth = raw;
                break;
            case AxisSource::Controller:
                raw = ControllerValue(s.axisCode[i], b.dead);
                smooth = raw;
                break;
        }
        if (b.invert) {
            raw = -raw;
            smooth = -smooth;
        }
        s.raw[i] = raw;
        s.smoothed[i] = smooth;
    }

    // A scripted value wins over a real sensor, and a sensor wins over simulated tilt.
    if (s.scriptAccel) s.accel = s.scriptAccelValue;
    else if (s.hasSensor) s.accel = s.deviceAccel;
    else {
        // AxisValue("Tilt") over the bindings of that name, found when they were set.
        float tilt = 0;
        // Reads the smoothed values written by the loop above, so it must stay after it.
        for (size_t k = 0; k < s.tiltBindings.size(); ++k) {
            float v = s.smoothed[s.tiltBindings[k]];
            if (k == 0 || std::fabs(v) > std::fabs(tilt)) tilt = v;
        }
        float x = !s.tiltBindings.empty() ? Mathf::Clamp(tilt, -1.0f, 1.0f) : 0.0f;
        // Keeps the vector at length 1, as gravity on a device at rest: a tilt of 0.6 gives z =
        // -0.8. With no tilt binding x is 0, which reads as lying flat.
        s.accel = {x, 0, -std::sqrt(std::max(0.0f, 1 - x * x))};
    }
}
}  // namespace input_detail

// ---------------------------------------------------------------- reading

bool Input::GetKey(KeyCode k) { return Held(k); }
bool Input::GetKeyDown(KeyCode k) { return Down(k); }
bool Input::GetKeyUp(KeyCode k) { return Up(k); }

// Starts at 1 to leave out slot 0, the index SetKey refuses.
bool Input::anyKey() {
    for (size_t i = 1; i < S().held.size(); ++i)
        if (S().held[i]) return true;
    return false;
}
bool Input::anyKeyDown() {
    for (size_t i = 1; i < S().down.size(); ++i)
        if (S().down[i]) return true;
    return false;
}

// An override is checked first and returned unclamped, even for a name without a binding.
float Input::GetAxis(std::string_view name) {
    State& s = S();
    if (auto it = s.axisOverride.find(name); it != s.axisOverride.end()) return it->second;
    if (const float* v = AxisValue(name, false)) return *v;
    if (!s.unknownReported.count(name)) {
        s.unknownReported.emplace(name);
        Log::Error("Input: no axis \"{}\" in assets/input/axes.json", name);
    }
    return 0;
}

float Input::GetAxisRaw(std::string_view name) {
    State& s = S();
    if (auto it = s.axisOverride.find(name); it != s.axisOverride.end()) return it->second;
    if (const float* v = AxisValue(name, true)) return *v;
    return GetAxis(name);  // reports the unknown name
}

bool Input::HasAxis(std::string_view name) {
    for (const AxisBinding& b : S().bindings)
        if (b.name == name) return true;
    return S().axisOverride.count(name) != 0;
}

namespace {
// Looks at the positive keys only, so the negative side of an axis does not count as a button. A
// name whose entries have no keys reads false without an error, because the name itself was found.
template <class F>
bool AnyButtonKey(std::string_view name, F&& test) {
    bool found = false;
    for (const AxisBinding& b : S().bindings) {
        if (b.name != name) continue;
        found = true;
        if (test(b.positive) || test(b.altPositive)) return true;
    }
    if (!found && !S().unknownReported.count(name)) {
        S().unknownReported.emplace(name);
        Log::Error("Input: no button \"{}\" in assets/input/axes.json", name);
    }
    return false;
}
}  // namespace

bool Input::GetButton(std::string_view name) {
    return AnyButtonKey(name, [](KeyCode k) { return k != KeyCode::None && Held(k); });
}
bool Input::GetButtonDown(std::string_view name) {
    return AnyButtonKey(name, [](KeyCode k) { return k != KeyCode::None && Down(k); });
}
bool Input::GetButtonUp(std::string_view name) {
    return AnyButtonKey(name, [](KeyCode k) { return k != KeyCode::None && Up(k); });
}

// Lasts until the next Sample, which works out both arrays again; a key that is still held then
// ramps up from 0.
void Input::ResetInputAxes() {
    std::fill(S().smoothed.begin(), S().smoothed.end(), 0.0f);
    std::fill(S().raw.begin(), S().raw.end(), 0.0f);
}

Vec2 Input::mousePosition() { return S().frameMouse; }
Vec2 Input::mouseDelta() { return S().frameMouseDelta; }
Vec2 Input::mouseScrollDelta() { return S().frameScroll; }
bool Input::mousePresent() { return S().mousePresent; }
bool Input::GetMouseButton(int b) {
    // The range check comes first, as the sum relies on the three mouse codes following one
    // another from Mouse0.
    return b >= 0 && b < 3 && Held(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b));
}
bool Input::GetMouseButtonDown(int b) {
    return b >= 0 && b < 3 && Down(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b));
}
bool Input::GetMouseButtonUp(int b) {
    return b >= 0 && b < 3 && Up(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b));
}

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
    if (i < 0 || i >= touchCount()) return {};
    return S().touches[static_cast<size_t>(i)];
}
// The reference is to the live list, which the next Sample clears and refills; copy it to keep
// touches longer.
const std::vector<Touch>& Input::touches() { return S().touches; }
bool Input::touchSupported() { return S().simulateTouch; }
bool Input::simulateTouchWithMouse() { return S().simulateTouch; }
void Input::SetSimulateTouchWithMouse(bool on) { S().simulateTouch = on; }

Vec3 Input::acceleration() { return S().accel; }

int Input::controllerCount() {
    int n = 0;
    for (const Pad& p : S().pads) n += p.connected ? 1 : 0;
    return n;
}
std::string Input::controllerName(int i) {
    return i >= 0 && i < kPads && S().pads[i].connected ? S().pads[i].name : std::string();
}
// Gives the stored value with no dead zone, unlike a named controller axis.
float Input::GetControllerAxis(ControllerAxis a, int pad) {
    if (pad < 0 || pad >= kPads || a == ControllerAxis::Count) return 0;
    return S().pads[pad].axes[static_cast<size_t>(a)];
}

const std::string& Input::inputString() { return S().text; }

// The system is created first because its constructor resets the shared state. If it were created
// later, it would wipe whatever the script had already set.
ScriptedInput& Input::Script() {
    static ScriptedInput script;
    InputSystem::Get();
    return script;
}

// ---------------------------------------------------------------- script

void ScriptedInput::PressKey(KeyCode k) { SetKey(S().script, k, true); }
void ScriptedInput::ReleaseKey(KeyCode k) { SetKey(S().script, k, false); }
// Sample N reads the key down, and sample N+1 reads it up, with no call to ReleaseKey.
void ScriptedInput::TapKey(KeyCode k) {
    SetKey(S().script, k, true);
    S().releaseAfter.push_back(k);
}
void ScriptedInput::SetAxis(const std::string& name, float v) { S().axisOverride[name] = v; }
void ScriptedInput::ClearAxis(const std::string& name) { S().axisOverride.erase(name); }
// Presses the first entry that has a positive key, so names bound only to a stick or to alternate
// keys are reported as an error.
void ScriptedInput::SetButton(const std::string& name, bool down) {
    bool found = false;
    for (const AxisBinding& b : S().bindings)
        if (b.name == name && b.positive != KeyCode::None) {
            SetKey(S().script, b.positive, down);
            found = true;
            break;
        }
    if (!found) Log::Error("Input: no button \"{}\" to script", name);
}
void ScriptedInput::SetMousePosition(const Vec2& p) {
    S().mousePos = p;
    S().mousePresent = true;
}
void ScriptedInput::SetMouseButton(int b, bool down) {
    if (b >= 0 && b < 3) SetKey(S().script, static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b), down);
    S().mousePresent = true;
}
void ScriptedInput::Scroll(const Vec2& steps) { S().scrollPending += steps; }
// Starting an id that is still active replaces that touch, and no Ended is reported for the old
// one.
void ScriptedInput::BeginTouch(int id, const Vec2& p) {
    RawTouch t;
    t.pos = t.lastPos = p;
    t.began = true;
    t.scripted = true;
    S().rawTouches[id] = t;
}
void ScriptedInput::MoveTouch(int id, const Vec2& p) {
    auto it = S().rawTouches.find(id);
    // A finished touch keeps its last position while it waits to be reported.
    if (it != S().rawTouches.end() && !it->second.ended) it->second.pos = p;
}
void ScriptedInput::EndTouch(int id) {
    auto it = S().rawTouches.find(id);
    if (it != S().rawTouches.end()) it->second.ended = true;
}
void ScriptedInput::SetAcceleration(const Vec3& g) {
    S().scriptAccel = true;
    S().scriptAccelValue = g;
}
void ScriptedInput::ClearAcceleration() { S().scriptAccel = false; }
// Named axes see this only for pad 0, at the next Sample, after the binding's dead zone.
void ScriptedInput::SetControllerAxis(ControllerAxis a, float v, int pad) {
    if (pad < 0 || pad >= kPads || a == ControllerAxis::Count) return;
    S().pads[pad].axes[static_cast<size_t>(a)] = Mathf::Clamp(v, -1.0f, 1.0f);
}
// Only pad 0 maps to joystick keys, so only it sets latches, which let a press shorter than a
// frame still be seen.
void ScriptedInput::SetControllerButton(int button, bool down, int pad) {
    if (pad < 0 || pad >= kPads || button < 0 || button >= kJoystickButtons) return;
    auto& b = S().pads[pad].buttons[static_cast<size_t>(button)];
    if (pad == 0 && down && !b) S().latched[static_cast<size_t>(JoystickButton(button))] = true;
    if (pad == 0 && !down && b) S().released[static_cast<size_t>(JoystickButton(button))] = true;
    b = down;
}
void ScriptedInput::ConnectController(const std::string& name) {
    S().pads[0].connected = true;
    S().pads[0].name = name;
}
void ScriptedInput::TypeText(const std::string& utf8) { S().textPending += utf8; }
void ScriptedInput::Reset() {
    S().script.fill(false);
    S().axisOverride.clear();
    S().scriptAccel = false;
    // Otherwise a release left over from TapKey could let go of a key pressed after this reset.
    S().releaseNext.clear();
    S().releaseAfter.clear();
    for (auto& [id, t] : S().rawTouches)
        if (t.scripted) t.ended = true;
}

// ---------------------------------------------------------------- device feed

void InputSystem::FeedKey(KeyCode k, bool down) { SetKey(S().device, k, down); }
void InputSystem::FeedMouseMove(const Vec2& p) {
    S().mousePos = p;
    S().mousePresent = true;
}
void InputSystem::FeedMouseButton(int b, bool down) {
    if (b >= 0 && b < 3) SetKey(S().device, static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b), down);
    S().mousePresent = true;
}
void InputSystem::FeedScroll(const Vec2& steps) { S().scrollPending += steps; }
// Only Began creates an entry, so events for an unknown finger are ignored. A canceled touch
// reaches game code as Ended.
void InputSystem::FeedTouch(int id, TouchPhase phase, const Vec2& p) {
    auto& m = S().rawTouches;
    if (phase == TouchPhase::Began) {
        RawTouch t;
        t.pos = t.lastPos = p;
        t.began = true;
        m[id] = t;
        return;
    }
    auto it = m.find(id);
    if (it == m.end()) return;
    it->second.pos = p;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) it->second.ended = true;
}
void InputSystem::FeedText(const std::string& utf8) { S().textPending += utf8; }
void InputSystem::FeedControllerAdded(int pad, const std::string& name) {
    if (pad < 0 || pad >= kPads) return;
    // Starts from a blank slot, so buttons and axes of an earlier controller do not carry over.
    S().pads[pad] = Pad{};
    S().pads[pad].connected = true;
    S().pads[pad].name = name;
}
void InputSystem::FeedControllerRemoved(int pad) {
    // Clearing the buttons makes joystick keys held on pad 0 read up at the next sample.
    if (pad >= 0 && pad < kPads) S().pads[pad] = Pad{};
}
void InputSystem::FeedControllerButton(int pad, int button, bool down) {
    if (pad < 0 || pad >= kPads || button < 0 || button >= kJoystickButtons) return;
    auto& b = S().pads[pad].buttons[static_cast<size_t>(button)];
    if (pad == 0 && down && !b) S().latched[static_cast<size_t>(JoystickButton(button))] = true;
    if (pad == 0 && !down && b) S().released[static_cast<size_t>(JoystickButton(button))] = true;
    b = down;
}
void InputSystem::FeedControllerAxis(int pad, ControllerAxis a, float v) {
    if (pad < 0 || pad >= kPads || a == ControllerAxis::Count) return;
    S().pads[pad].axes[static_cast<size_t>(a)] = Mathf::Clamp(v, -1.0f, 1.0f);
}
// Passing hasSensor as false hands acceleration back to the simulated tilt, unless a script has
// set it.
void InputSystem::FeedAcceleration(const Vec3& g, bool hasSensor) {
    S().deviceAccel = g;
    S().hasSensor = hasSensor;
}
void InputSystem::FeedFocusLost() { input_detail::ReleaseDevices(); }
