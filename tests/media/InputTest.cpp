// The input service: frame edges of keys, named axes and their smoothing, the scripted source, touches,
// controllers and the bindings file.
#include <gtest/gtest.h>

#include "platform/input/InputAxes.h"
#include "tests/media/MediaFixture.h"

// Feeds keys, axes, touches and controller state into the input service and reads them back
// through the static Input calls. Input::Script() plays the part of a scripted player, while the
// InputSystem feed calls stand for device events. Key, button and touch changes are read after a
// Frames call, so the tests feed, step and then read, and the number of steps decides which edge
// or phase is seen. The key smoothing function is also tested alone, since it takes its whole
// state as arguments. The fixture resets the script before and after each test.
class InputTest : public MediaTest {};

TEST_F(InputTest, KeySmoothingRampsAndFallsAtItsRates) {
    // Both rates are 3, so a step is 3 / 60 = 0.05. From 0.98 that would give 1.03, which is cut
    // to 1. With snap, 0.5 towards -1 first becomes 0 and then steps to -0.05 within the same
    // call. The last case shows that falling back works from the negative side too.
    struct Case {
        float value;
        int target;
        bool snap;
        float expected;
    } cases[] = {
        {0.0f, 1, true, 0.05f},     // pressing: sensitivity 3 x 1/60 s
        {0.98f, 1, true, 1.0f},     // never past full
        {0.5f, 0, true, 0.45f},     // released: gravity 3 x 1/60 s back towards 0
        {0.02f, 0, true, 0.0f},     // and not past 0
        {0.5f, -1, true, -0.05f},   // snap: the opposite key first jumps to 0
        {0.5f, -1, false, 0.45f},   // without snap it has to come back first
        {-0.3f, 0, false, -0.25f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SmoothKeyAxis(c.value, c.target, 3, 3, c.snap, 1.0f / 60), c.expected, 1e-5f)
            << c.value << " towards " << c.target;
}

TEST_F(InputTest, HeldKeysDriveTheSmoothedAxisAndTheRawOne) {
    Input::Script().PressKey(KeyCode::UpArrow);
    Frames(1);
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);
    // 20 frames in all, each adding 0.05, reach exactly full deflection.
    Frames(19);
    EXPECT_NEAR(Input::GetAxis("Vertical"), 1.0f, 1e-5f) << "full after a third of a second";
    // Release and opposite press fall in the same frame, so the smoothed axis meets a reversal
    // with no idle frame between; about 1.0 must turn into -0.05 in one step.
    Input::Script().ReleaseKey(KeyCode::UpArrow);
    Input::Script().PressKey(KeyCode::S);  // the other binding of the same axis, backwards
    Frames(1);
    EXPECT_NEAR(Input::GetAxis("Vertical"), -0.05f, 1e-5f) << "snaps through 0 on reversal";
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), -1.0f);
    Input::Script().ReleaseKey(KeyCode::S);
    // One step brings -0.05 back to 0; the remaining frames show that it rests there and does not
    // swing past.
    Frames(30);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.0f);
}

TEST_F(InputTest, KeyEdgesLastOneFrame) {
    // A tap is a press that shows in the next frame and a release that shows in the one after, so
    // three single steps see down, up and nothing.
    Input::Script().TapKey(KeyCode::Escape);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_TRUE(Input::anyKeyDown());
    Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    Frames(1);
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::anyKey());

    // A device press and release between two frames still shows as one press.
    InputSystem::FeedKey(KeyCode::Return, true);
    // Both events arrive before the frame is stepped. The press is shown first and the release is
    // kept for the following frame; taking just the final state would lose the key press
    // altogether.
    InputSystem::FeedKey(KeyCode::Return, false);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Return));
    EXPECT_TRUE(Input::GetButtonDown("Submit"));
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Return));

    // Let go and pressed again between two frames while held: a new press.
    Input::Script().PressKey(KeyCode::Space);
    // Lets the first down edge run out, so that the edge seen later can come only from the second
    // press.
    Frames(3);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    // Space is held at the end of the previous frame and of the next one. Comparing those two
    // states would show no change, so the new edge has to come from the events between them.
    Input::Script().ReleaseKey(KeyCode::Space);
    Input::Script().PressKey(KeyCode::Space);
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    Frames(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
}

TEST_F(InputTest, ScriptedAxesOverrideAndClear) {
    Input::Script().SetAxis("Horizontal", -0.4f);
    Frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.4f) << "read as set, without smoothing";
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -0.4f);
    // Read without stepping a frame, and 2.5 comes back whole: scripted axes are not limited to
    // -1..1.
    Input::Script().SetAxis("Steer", 2.5f);  // a name no bindings know is fine for the script
    EXPECT_FLOAT_EQ(Input::GetAxis("Steer"), 2.5f);
    // Clearing gives the axis back to its bindings. No key is held, so it reads 0 after one frame
    // and does not fade down from -0.4.
    Input::Script().ClearAxis("Horizontal");
    Frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    // A scripted button also answers as an axis of value 1.
    Input::Script().SetButton("Jump", true);
    Frames(1);
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_FLOAT_EQ(Input::GetAxis("Jump"), 1.0f);
    // Reset lets go of the button as a release would, so the up edge is still seen once.
    Input::Script().Reset();
    Frames(1);
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
}

TEST_F(InputTest, UnknownAxisReadsZeroAndSaysSoOnce) {
    LogCapture log;
    // The name must stay absent from the bindings. Reading it twice and counting exactly one error
    // shows that a script polling it in every frame does not fill the log.
    EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("Throttle"));
}

TEST_F(InputTest, TouchesReportTheirPhases) {
    Input::Script().BeginTouch(4, {100, 200});
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    // GetTouch takes a position in the list, not a finger id: finger 4 is found at index 0.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    Input::Script().MoveTouch(4, {130, 190});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is the new position minus the last one: 130 - 100 = 30 and 190 - 200 = -10.
    EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 30);
    EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.y, -10);
    Input::Script().EndTouch(4);
    Frames(1);
    // An ended touch stays in the list for one frame so that its end can be read, and then it is
    // dropped.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0) << "out of range gives an empty touch";

    // A tap between two frames: began now, ended in the next frame.
    Input::Script().BeginTouch(1, {5, 5});
    // Began and Ended cannot share a frame, so the end waits for the next one, as with a key
    // tapped between frames.
    Input::Script().EndTouch(1);
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

TEST_F(InputTest, MouseActsAsTouchZeroWhenSimulating) {
    // A static switch that the test turns off again itself at the end.
    Input::SetSimulateTouchWithMouse(true);
    Input::Script().SetMousePosition({10, 20});
    Input::Script().SetMouseButton(0, true);
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // Moving the held mouse is enough to report Moved; no touch call is made in this test.
    Input::Script().SetMousePosition({15, 20});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    Input::Script().SetMouseButton(0, false);
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    Input::SetSimulateTouchWithMouse(false);
}

TEST_F(InputTest, ControllerSticksHaveDeadZonesAndButtonsReadAsKeys) {
    Input::Script().ConnectController("Pad");
    Input::Script().SetControllerAxis(ControllerAxis::LeftX, 0.1f);
    Input::Script().SetControllerAxis(ControllerAxis::RightTrigger, 1.0f);
    Input::Script().SetControllerAxis(ControllerAxis::LeftTrigger, 0.25f);
    Input::Script().SetControllerButton(7, true);
    Frames(1);
    EXPECT_EQ(Input::controllerCount(), 1);
    EXPECT_FLOAT_EQ(Input::GetAxis("LeftAnalogHorizontal"), 0.0f) << "inside the dead zone";
    EXPECT_FLOAT_EQ(Input::GetAxis("RT"), 1.0f);
    // The left trigger has a dead zone of 0.05 and is rescaled: (0.25 - 0.05) / 0.95 = 0.2105.
    // Triggers is right minus left, 0.7895, which is also why Vertical passes 0.7 below.
    EXPECT_NEAR(Input::GetAxis("Triggers"), 1.0f - (0.25f - 0.05f) / 0.95f, 1e-5f);
    EXPECT_TRUE(Input::GetButtonDown("Start"));
    // Button 7 is reachable both by its bound name and as a key code.
    EXPECT_TRUE(Input::GetKey(JoystickButton(7)));
    EXPECT_GT(Input::GetAxis("Vertical"), 0.7f) << "the triggers drive Vertical too";
    // The value was chosen to come out even with a stick dead zone of 0.19: (0.595 - 0.19) / 0.81
    // = 0.5, with the sign kept.
    Input::Script().SetControllerAxis(ControllerAxis::LeftX, -0.595f);
    Frames(1);
    EXPECT_NEAR(Input::GetAxis("LeftAnalogHorizontal"), -0.5f, 1e-4f) << "rescaled beyond the dead zone";
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.5f, 1e-4f);
}

TEST_F(InputTest, DesktopTiltComesFromTheTiltKeys) {
    Frames(1);
    EXPECT_FLOAT_EQ(Input::acceleration().z, -1.0f) << "lying flat";
    Input::Script().PressKey(KeyCode::RightArrow);
    Frames(30);
    // With x at 1 and a length of 1, the other parts must be near 0: the key turns the gravity
    // vector and does not add to it.
    Vec3 a = Input::acceleration();
    EXPECT_NEAR(a.x, 1.0f, 1e-5f);
    EXPECT_NEAR(a.Magnitude(), 1.0f, 1e-5f) << "always one g";
    // The right arrow is still held here, so this also shows that a scripted acceleration wins
    // over the tilt keys.
    Input::Script().SetAcceleration({-0.3f, 0.1f, -0.9f});
    Frames(1);
    EXPECT_FLOAT_EQ(Input::acceleration().x, -0.3f);
}

TEST_F(InputTest, FocusLossReleasesHeldKeys) {
    InputSystem::FeedKey(KeyCode::W, true);
    Frames(1);
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    // No release is fed for W. Losing focus has to produce the up edge itself.
    InputSystem::FeedFocusLost();
    Frames(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W)) << "a key released while the window was away does not stick";
}

TEST_F(InputTest, TheBindingsFileNamesEveryAxisTheGameReads) {
    // Stops here if the file does not load; otherwise each name below would fail for the same
    // reason.
    ASSERT_TRUE(InputSystem::Get()->LoadBindings());
    // Only the existence of each name is checked, not its keys. A name the game starts to read
    // belongs in this list, because an unknown axis reads 0 and logs one error.
    for (const char* n : {"Vertical", "Horizontal", "Jump", "Mouse X", "Mouse Y", "RT", "LT", "LeftAnalogHorizontal",
                          "LeftAnalogVertical", "Triggers", "RightAnalogHorizontal", "RightAnalogVertical", "A", "B",
                          "Y", "Start", "Back", "LB", "RB", "RightAnalogueClick", "Submit", "Cancel", "Tilt"})
        EXPECT_TRUE(Input::HasAxis(n)) << n;
}
