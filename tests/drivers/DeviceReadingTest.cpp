// The player's input layer under both drivers: what the bindings read from scripted devices, which
// requests act once per press and which repeat, controller detection, and the on-screen hold that the
// ramp car's pedals and the race's buttons share.
#include <gtest/gtest.h>

#include <vector>

#include "race/UIButton.h"
#include "tests/media/MediaFixture.h"
#include "vehicles/PlayerInput.h"
#include "vehicles/TouchPedal.h"

using Brumo::UIButton;

namespace {

class DeviceReading : public MediaTest {};

// The devices are scripted once, and several sets of bindings then read that same state, so
// differences between the readings come from the bindings alone.
TEST_F(DeviceReading, BindingsReadTheAxesKeysAndButtonsTheyName) {
    Input::Script().SetAxis("Vertical", -0.4f);
    Input::Script().SetAxis("Horizontal", 1.7f);
    Input::Script().SetAxis("Jump", 0.5f);
    Input::Script().SetAxis("RT", 0.7f);
    Input::Script().SetAxis("LT", 0.3f);
    Input::Script().SetAxis("LeftAnalogHorizontal", -0.6f);
    Input::Script().PressKey(KeyCode::LeftShift);
    Input::Script().SetButton("B", true);
    Frames(1);

    const KeyboardReading k = PlayerInput::Read(KeyboardBindings{});
    EXPECT_FLOAT_EQ(k.vertical, -0.4f);
    EXPECT_FLOAT_EQ(k.horizontal, 1.7f) << "readings come as the axes report them; the drivers clamp";
    EXPECT_FLOAT_EQ(k.handbrake, 0.5f);
    EXPECT_TRUE(k.nitro);

    // With the default bindings the triggers give throttle and brake as separate axes, and B is
    // the handbrake.
    const ControllerReading c = PlayerInput::Read(ControllerBindings{});
    EXPECT_FLOAT_EQ(c.throttle, 0.7f);
    EXPECT_FLOAT_EQ(c.brake, 0.3f);
    EXPECT_FLOAT_EQ(c.horizontal, -0.6f);
    EXPECT_TRUE(c.handbrake);
    EXPECT_FALSE(c.nitro) << "A is not held";

    // A scene may bind other names: the reading follows the bindings.
    KeyboardBindings swapped;
    // Swapping the two axis names must swap the two values. LeftShift is still down, so nitro
    // reads false only because the binding now names the other shift key.
    swapped.verticalAxis = "Horizontal";
    swapped.horizontalAxis = "Vertical";
    swapped.nitroKey = KeyCode::RightShift;
    const KeyboardReading s = PlayerInput::Read(swapped);
    EXPECT_FLOAT_EQ(s.vertical, 1.7f);
    EXPECT_FLOAT_EQ(s.horizontal, -0.4f);
    EXPECT_FALSE(s.nitro);
    ControllerBindings pad;
    // The controller's verticalAxis feeds the throttle, so naming LT here moves the 0.3 from brake
    // to throttle. The two buttons change places as well: B, which is held, now gives nitro, and
    // A, which is not, gives the handbrake.
    pad.verticalAxis = "LT";
    pad.handbrakeButton = "A";
    pad.nitroButton = "B";
    const ControllerReading p = PlayerInput::Read(pad);
    EXPECT_FLOAT_EQ(p.throttle, 0.3f);
    EXPECT_FALSE(p.handbrake);
    EXPECT_TRUE(p.nitro);
}

TEST_F(DeviceReading, AnUnboundControlReadsNothingAndLogsNothing) {
    KeyboardBindings keys;
    // An axis or button is unbound by an empty name, a key by KeyCode::None.
    keys.verticalAxis.clear();
    keys.handbrakeAxis.clear();
    keys.nitroKey = KeyCode::None;
    keys.respawnKey = KeyCode::None;
    ControllerBindings pad;
    pad.respawnButton.clear();
    pad.nitroButton.clear();
    // The controls that the cleared bindings would otherwise read are active, so a zero or false
    // below comes from the missing binding and not from an idle device.
    Input::Script().SetAxis("Jump", 1);
    Input::Script().SetButton("Y", true);
    Input::Script().SetButton("A", true);
    Frames(1);
    // Created after the frame has run, just ahead of the readings whose logging is in question.
    LogCapture log;
    const KeyboardReading k = PlayerInput::Read(keys);
    EXPECT_EQ(k.vertical, 0);
    EXPECT_EQ(k.handbrake, 0);
    EXPECT_FALSE(k.nitro);
    EXPECT_FALSE(PlayerInput::Requests(keys).respawn);
    EXPECT_FALSE(PlayerInput::Read(pad).nitro);
    EXPECT_FALSE(PlayerInput::Requests(pad).respawn);
    EXPECT_FALSE(PlayerInput::KeyHeld(KeyCode::None));
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// A default binding naming an axis or button that assets/input/axes.json lacks would read 0 for ever.
TEST_F(DeviceReading, EveryDefaultBindingNamesAnAxisOfTheBindingsFile) {
    ASSERT_TRUE(InputSystem::Get()->LoadBindings());
    // A visitor for Fields: the string overload collects axis and button names, while the KeyCode
    // overload drops keys, which have no entry among the axes.
    struct Names {
        std::vector<std::string> names;
        void operator()(const char*, std::string& name) { names.push_back(name); }
        void operator()(const char*, KeyCode&) {}
    } names;
    KeyboardBindings keys;
    ControllerBindings pad;
    keys.Fields(names);
    pad.Fields(names);
    // Without this, a Fields that visited no names would let the loop below pass with nothing
    // checked.
    ASSERT_FALSE(names.names.empty());
    for (const std::string& n : names.names) EXPECT_TRUE(Input::HasAxis(n)) << n;
}

// Each control held for three frames, then released for one: the request it raises, frame by frame.
TEST_F(DeviceReading, PauseAndCameraActOncePerPressThePadsRespawnRepeatsWhileHeld) {
    struct Case {
        const char* what;
        // When this is None the loop passes button to SetButton, so such a row must name one.
        KeyCode key;         // KeyCode::None: a pad button instead
        const char* button;  // a named pad button
        bool pad;            // read with the controller's bindings
        std::vector<InputRequests> frames;
    };
    // The braces fill pause, respawn and switchCamera in that order.
    const InputRequests none{}, pause{true, false, false}, respawn{false, true, false}, camera{false, false, true};
    const Case cases[] = {
        {"keyboard respawn", KeyCode::Return, nullptr, false, {respawn, none, none, none}},
        {"keyboard pause", KeyCode::Escape, nullptr, false, {pause, none, none, none}},
        {"keyboard camera", KeyCode::V, nullptr, false, {camera, none, none, none}},
        {"pad respawn", KeyCode::None, "Y", true, {respawn, respawn, respawn, none}},
        {"pad pause", KeyCode::None, "Start", true, {pause, none, none, none}},
        {"pad camera", KeyCode::None, "Back", true, {camera, none, none, none}},
        {"a pad button is not a key", KeyCode::None, "Y", false, {none, none, none, none}},
        {"a key is not a pad button", KeyCode::Return, nullptr, true, {none, none, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<InputRequests> got;
        for (int f = 0; f < 4; ++f) {
            // Down on frames 0 to 2, up on frame 3. Holding Y therefore gives respawn three times
            // and then nothing, while holding Start gives pause on frame 0 only.
            const bool down = f < 3;
            if (c.key != KeyCode::None) {
                if (down) Input::Script().PressKey(c.key);
                else Input::Script().ReleaseKey(c.key);
            } else {
                Input::Script().SetButton(c.button, down);
            }
            Frames(1);
            // Read once after every frame, so got[f] is what a caller polling each frame would
            // see.
            got.push_back(c.pad ? PlayerInput::Requests(ControllerBindings{}) : PlayerInput::Requests(KeyboardBindings{}));
        }
        // The loop below indexes both lists by the same f, so a difference in length has to stop
        // the test first.
        ASSERT_EQ(got.size(), c.frames.size());
        for (size_t f = 0; f < got.size(); ++f) {
            EXPECT_EQ(got[f].pause, c.frames[f].pause) << "frame " << f;
            EXPECT_EQ(got[f].respawn, c.frames[f].respawn) << "frame " << f;
            EXPECT_EQ(got[f].switchCamera, c.frames[f].switchCamera) << "frame " << f;
        }
        // One more frame with the control released separates this case from the next one's press.
        Frames(1);
    }
}

TEST_F(DeviceReading, AControllerIsInUseWhenAnyButtonOrStickMoves) {
    Input::Script().ConnectController();
    struct Case {
        const char* what;
        // 0 is a real button (A), so none has to be a negative number.
        int button;        // -1: none
        const char* axis;  // nullptr: none
        float value;
        bool active;
    } cases[] = {
        {"idle", -1, nullptr, 0, false},
        {"A", 0, nullptr, 0, true},
        {"the last of the twenty buttons", 19, nullptr, 0, true},
        {"left stick", -1, "LeftAnalogHorizontal", 0.3f, true},
        {"left stick up", -1, "LeftAnalogVertical", -0.2f, true},
        {"a trigger", -1, "Triggers", 0.1f, true},
        {"right stick", -1, "RightAnalogVertical", 0.5f, true},
        {"right stick sideways", -1, "RightAnalogHorizontal", -0.5f, true},
        {"a keyboard axis is not the controller", -1, "Horizontal", 1, false},
    };
    for (const Case& c : cases) {
        // Each row sets its control, runs a frame, checks and then undoes it. The next row's frame
        // runs after that undoing, so a button or stick from one row cannot make a later one look
        // active.
        if (c.button >= 0) Input::Script().SetControllerButton(c.button, true);
        if (c.axis) Input::Script().SetAxis(c.axis, c.value);
        Frames(1);
        EXPECT_EQ(PlayerInput::ControllerActive(), c.active) << c.what;
        if (c.button >= 0) Input::Script().SetControllerButton(c.button, false);
        if (c.axis) Input::Script().ClearAxis(c.axis);
    }
}

TEST(PedalAxis, ForwardIsThrottleBackwardIsBrake) {
    // At most one pedal is non-zero, and each is limited to 1: 1.5 gives full throttle and no
    // brake, -3 gives full brake and no throttle.
    struct Case {
        float vertical, throttle, brake;
    } cases[] = {{0, 0, 0}, {0.6f, 0.6f, 0}, {-0.4f, 0, 0.4f}, {1.5f, 1, 0}, {-3, 0, 1}};
    for (const Case& c : cases) {
        const PedalAxis p = PlayerInput::SplitPedalAxis(c.vertical);
        EXPECT_FLOAT_EQ(p.throttle, c.throttle) << c.vertical;
        EXPECT_FLOAT_EQ(p.brake, c.brake) << c.vertical;
    }
}

// ---------------------------------------------------------------- the on-screen hold

class OnScreenHold : public MediaTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, before Build creates the objects.
        MediaTest::SetUp();
        auto roots = Build(R"({"objects": [
            {"name": "Button", "components": [{"type": "UIButton", "buttonAction": "SteerLeft"}]},
            {"name": "Pedal", "components": [{"type": "TouchPedal", "control": "Brake"}]}]})");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // button_ and pedal_ without checking for null.
        ASSERT_EQ(roots.size(), 2u);
        button_ = roots[0]->GetComponent<UIButton>();
        pedal_ = roots[1]->GetComponent<TouchPedal>();
        ASSERT_TRUE(button_ && pedal_);
    }
    // Takes the shared TouchHold type, so the same helper presses the race's button and the pedal.
    // The pointer id is the only event field set, and it tells the fingers apart.
    static void Down(TouchHold* h, int pointer) {
        PointerEventData e;
        e.pointerId = pointer;
        h->OnPointerDown(e);
    }
    static void Up(TouchHold* h, int pointer) {
        PointerEventData e;
        e.pointerId = pointer;
        h->OnPointerUp(e);
    }
    // Found on the built objects in SetUp and not owned by the fixture.
    UIButton* button_ = nullptr;
    TouchPedal* pedal_ = nullptr;
};

TEST_F(OnScreenHold, HeldUntilTheLastFingerLifts) {
    for (TouchHold* h : std::initializer_list<TouchHold*>{button_, pedal_}) {
        // Fingers down go from 0 to 0 and 1, then to 1 alone, so the control is still held after
        // the first lift.
        Down(h, 0);
        Down(h, 1);
        Up(h, 0);
        EXPECT_TRUE(h->held()) << "the second finger still holds it";
        // A plain counter would reach 2 here and still read as held after the single lift that
        // follows.
        Down(h, 1);  // the same finger again (a repeated event) counts once
        Up(h, 1);
        EXPECT_FALSE(h->held());
        // A plain counter would drop to -1 here, and the mouse press below would only bring it
        // back to 0, reading as not held.
        Up(h, 2);  // a finger that never pressed lifts
        EXPECT_FALSE(h->held());
        // The mouse uses id -1, so a negative id has to count as a real pointer and cannot stand
        // for no finger.
        Down(h, -1);  // the mouse
        EXPECT_TRUE(h->held());
        Up(h, -1);
        EXPECT_FALSE(h->held());
    }
}

TEST_F(OnScreenHold, TheRaceButtonsPressedFlagFollowsTheHold) {
    Down(button_, 0);
    EXPECT_TRUE(button_->buttonPressed);
    // A second finger lands before the first lifts, so the flag must follow the whole hold and not
    // the latest event: it stays true when finger 0 leaves and clears only with finger 3.
    Down(button_, 3);
    Up(button_, 0);
    EXPECT_TRUE(button_->buttonPressed);
    Up(button_, 3);
    EXPECT_FALSE(button_->buttonPressed);
}

TEST_F(OnScreenHold, SwitchingTheControlOffLetsGoAndItStaysFreeWhenShownAgain) {
    Down(button_, 0);
    Down(pedal_, 0);
    // Lets the button's value build up, so the control is switched off in the middle of a real
    // hold.
    Frames(10);
    EXPECT_GT(button_->inputValue, 0);
    // No pointer-up is sent and no frame runs before the checks, so switching the object off has
    // to end the hold, and the button's pressed flag with it, straight away.
    button_->gameObject()->SetActive(false);
    pedal_->gameObject()->SetActive(false);
    EXPECT_FALSE(button_->held());
    EXPECT_FALSE(button_->buttonPressed);
    EXPECT_FALSE(pedal_->held());
    // Showing the control again must not bring back the finger that was down before; it takes a
    // new press to hold it.
    button_->gameObject()->SetActive(true);
    pedal_->gameObject()->SetActive(true);
    EXPECT_FALSE(button_->held());
    EXPECT_FALSE(pedal_->held());
    // This late lift belongs to a finger the pedal has already let go of, so it must change
    // nothing.
    Up(pedal_, 0);  // the finger lifts while the control was hidden
    EXPECT_FALSE(pedal_->held());
}

}  // namespace
