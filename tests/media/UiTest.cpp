// UI widgets: layout, hit-testing with several pointers, widget events and handlers set up in data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/KeyShortcut.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "tests/media/MediaFixture.h"

// Holds while a pointer holds it, like an on-screen pedal.
class HoldProbe : public Component, public PointerDownHandler, public PointerUpHandler,
                  public PointerEnterHandler, public PointerExitHandler {
public:
    // held is downs minus ups: 1 while one pointer holds, 2 for two at once, -1 after a release
    // without a press. The separate totals reveal a doubled event that the balance alone would
    // hide.
    int held = 0, downs = 0, ups = 0, enters = 0, exits = 0;
    void OnPointerDown(PointerEventData&) override { ++held, ++downs; }
    void OnPointerUp(PointerEventData&) override { --held, ++ups; }
    void OnPointerEnter(PointerEventData&) override { ++enters; }
    void OnPointerExit(PointerEventData&) override { ++exits; }
};
// Registers the class under the string that scene data gives as "type", so the JSON below can add
// it to an object.
RL_COMPONENT(HoldProbe, "HoldProbe");

// Receives the named calls of UI events.
class CallProbe : public Component {
public:
    int hits = 0;
    // Adds up instead of keeping the last value, so an extra or missing call changes the result.
    float sum = 0;
    // Keeps each delivered value in order, so no call at all differs from a call with false.
    std::vector<bool> flags;
    std::string name;
    // A handler's "method" in scene data is looked up among these strings. One that is not listed
    // here, such as "Explode" in a test below, makes the load fail.
    static void Methods(MethodTable<CallProbe>& m) {
        m("Hit", &CallProbe::Hit);
        m("Add", &CallProbe::Add);
        m("Flag", &CallProbe::Flag);
        m("Name", &CallProbe::Name);
    }
    void Hit() { ++hits; }
    void Add(float v) { sum += v; }
    void Flag(bool v) { flags.push_back(v); }
    void Name(const std::string& s) { name = s; }
};
RL_COMPONENT(CallProbe, "CallProbe");

namespace {
// A canvas one unit per pixel, so positions in the tests are screen pixels.
std::string PixelCanvas(const std::string& children) {
    // The canvas and the probe are separate root objects, so the probe is no part of the UI tree.
    // Handlers reach it through the id "probe", while the tests find it by the name "Probe". The
    // caller joins several children with commas, without a trailing one.
    return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "scaleMode": "ConstantPixelSize"}],
               "children": [)" + children + "]}, {\"name\": \"Probe\", \"id\": \"probe\", \"components\": [{\"type\": \"CallProbe\"}]}]}";
}
// An element at pixel rectangle (x, y, w, h) from the bottom-left corner.
std::string Element(const std::string& name, float x, float y, float w, float h, const std::string& comps,
                    const std::string& children = "") {
    // With both anchors and the pivot at (0, 0), anchoredPosition is the bottom-left corner and
    // sizeDelta the plain size. A nested element counts from its parent's corner: a child at (0,
    // 0) in a parent at (150, 0) lands at (150, 0). The name serves as the id too, so it must be
    // unique within a scene and handlers can target it. An empty comps must also drop its comma,
    // or the JSON would not parse.
    return "{\"name\": \"" + name + "\", \"id\": \"" + name + "\", \"components\": [{\"type\": \"RectTransform\", " +
           "\"anchorMin\": [0, 0], \"anchorMax\": [0, 0], \"pivot\": [0, 0], \"anchoredPosition\": [" +
           std::to_string(x) + ", " + std::to_string(y) + "], \"sizeDelta\": [" + std::to_string(w) + ", " +
           std::to_string(h) + "]}" + (comps.empty() ? "" : ", " + comps) + "], \"children\": [" + children + "]}";
}
// The result of Find is used unchecked, so the object must exist and be active: a deactivated one
// is not found by name.
template <class T> T* Get(const char* name) { return GameObject::Find(name)->GetComponent<T>(); }
}  // namespace

class UiTest : public MediaTest {};

TEST_F(UiTest, TwoFingersHoldTwoButtonsAtOnce) {
    Build(PixelCanvas(Element("Steer", 20, 20, 200, 160, R"({"type": "Image"}, {"type": "HoldProbe"})") + "," +
                 Element("Throttle", 1060, 20, 200, 160, R"({"type": "Image"}, {"type": "HoldProbe"})")));
    Frames(1);
    auto* steer = Get<HoldProbe>("Steer");
    auto* throttle = Get<HoldProbe>("Throttle");

    // Finger 0 lands on Throttle (x 1060 to 1260) and finger 1 on Steer (x 20 to 220), the reverse
    // of the order in which the elements were built, so pairing by index would fail.
    Input::Script().BeginTouch(0, {1150, 100});
    Input::Script().BeginTouch(1, {100, 100});
    Frames(1);
    EXPECT_EQ(throttle->held, 1);
    EXPECT_EQ(steer->held, 1);

    Input::Script().MoveTouch(1, {120, 90});
    Frames(1);
    EXPECT_EQ(steer->held, 1) << "moving inside keeps the press";

    Input::Script().EndTouch(0);
    Frames(1);
    EXPECT_EQ(throttle->held, 0);
    EXPECT_EQ(throttle->ups, 1);
    EXPECT_EQ(steer->held, 1) << "lifting one finger leaves the other's button held";

    // A finger that slides off still owns its press until it lifts.
    Input::Script().MoveTouch(1, {640, 400});
    Frames(1);
    EXPECT_EQ(steer->held, 1);
    Input::Script().EndTouch(1);
    Frames(2);
    EXPECT_EQ(steer->held, 0);
    // One down and one up over the whole gesture: neither moving inside nor sliding off started or
    // ended a press.
    EXPECT_EQ(steer->downs, 1);
    EXPECT_EQ(steer->ups, 1);
}

TEST_F(UiTest, MouseAndTouchAreSeparatePointers) {
    Build(PixelCanvas(Element("Left", 0, 0, 100, 100, R"({"type": "Image"}, {"type": "HoldProbe"})") + "," +
                 Element("Right", 200, 0, 100, 100, R"({"type": "Image"}, {"type": "HoldProbe"})")));
    // The mouse is inside Left (x 0 to 100) and the touch inside Right (x 200 to 300). Both begin
    // in the same frame, and the touch id 3 shows that ids need not start at 0.
    Input::Script().SetMousePosition({50, 50});
    Input::Script().SetMouseButton(0, true);
    Input::Script().BeginTouch(3, {250, 50});
    Frames(1);
    EXPECT_EQ(Get<HoldProbe>("Left")->held, 1);
    EXPECT_EQ(Get<HoldProbe>("Right")->held, 1);
    EXPECT_EQ(Get<HoldProbe>("Left")->enters, 1) << "the mouse hovers";
    Input::Script().SetMouseButton(0, false);
    Frames(1);
    EXPECT_EQ(Get<HoldProbe>("Left")->held, 0);
    EXPECT_EQ(Get<HoldProbe>("Right")->held, 1);
    // The mouse button is already up here, so the exit comes from hovering alone and needs no
    // press.
    Input::Script().SetMousePosition({600, 600});
    Frames(1);
    EXPECT_EQ(Get<HoldProbe>("Left")->exits, 1);
}

TEST_F(UiTest, TheLastSiblingDrawnTakesTheHit) {
    // Glass lies over Back's corner and Ghost's image covers x 150 to 190, y 0 to 40, also over
    // Back. Both are drawn later than Back, so only their settings can let a hit through to it.
    Build(PixelCanvas(Element("Back", 0, 0, 200, 200, R"({"type": "Image"}, {"type": "HoldProbe"})") + "," +
                 Element("Front", 100, 100, 200, 200, R"({"type": "Image"}, {"type": "HoldProbe"})") + "," +
                 Element("Glass", 0, 0, 50, 50, R"({"type": "Image", "raycastTarget": false}, {"type": "HoldProbe"})") + "," +
                 Element("Ghost", 150, 0, 40, 40, R"({"type": "CanvasGroup", "blocksRaycasts": false})",
                         Element("GhostImage", 0, 0, 40, 40, R"({"type": "Image"})"))));
    Frames(1);
    auto* es = EventSystem::Get();
    struct Case {
        Vec2 p;
        const char* expected;  // nullptr = nothing
    } cases[] = {
        {{150, 150}, "Front"},  // overlap: the later sibling
        {{50, 50}, "Back"},
        {{250, 250}, "Front"},
        {{20, 20}, "Back"},     // Glass takes no hits
        {{160, 10}, "Back"},    // the ghost's group lets hits through
        {{700, 700}, nullptr},
    };
    for (const Case& c : cases) {
        // The hits come topmost first, which is why only the front one is compared.
        auto hits = es->RaycastAll(c.p);
        if (!c.expected) {
            EXPECT_TRUE(hits.empty()) << c.p.x << "," << c.p.y;
        } else {
            // The assertion has to leave the test here, because front() on an empty vector is
            // undefined.
            ASSERT_FALSE(hits.empty()) << c.p.x << "," << c.p.y;
            EXPECT_EQ(hits.front()->gameObject()->name, c.expected) << c.p.x << "," << c.p.y;
        }
    }
}

TEST_F(UiTest, AClickNeedsTheReleaseOverTheSameButton) {
    // Label is a child that covers Go completely and is drawn over it, so the press hits Label
    // first and has to find its way up to the button.
    Build(PixelCanvas(Element("Go", 100, 100, 200, 80, R"({"type": "Image"},
                   {"type": "Button", "onClick": [{"target": "probe", "method": "Hit"}]})",
                         Element("Label", 0, 0, 200, 80, R"({"type": "Image"})"))));
    auto* probe = Get<CallProbe>("Probe");
    // Press, move and release each get a frame of their own, so the pointer really travels while
    // the button is down. Folding them into one frame would no longer test a release somewhere
    // else.
    auto click = [&](Vec2 down, Vec2 up) {
        Input::Script().SetMousePosition(down);
        Input::Script().SetMouseButton(0, true);
        Frames(1);
        Input::Script().SetMousePosition(up);
        Frames(1);
        Input::Script().SetMouseButton(0, false);
        Frames(1);
    };
    click({150, 120}, {160, 130});
    EXPECT_EQ(probe->hits, 1) << "a press on the label inside the button clicks the button";
    click({150, 120}, {600, 600});
    EXPECT_EQ(probe->hits, 1) << "released elsewhere: no click";
    click({600, 600}, {150, 120});
    EXPECT_EQ(probe->hits, 1) << "pressed elsewhere: no click";
    Get<Button>("Go")->SetInteractable(false);
    click({150, 120}, {150, 120});
    EXPECT_EQ(probe->hits, 1) << "not interactable";
    // Clicking works again at once, which shows that the refused click left no half-finished press
    // behind.
    Get<Button>("Go")->SetInteractable(true);
    click({150, 120}, {150, 120});
    EXPECT_EQ(probe->hits, 2);
}

TEST_F(UiTest, ToggleSetWithoutNotifyRunsNoHandler) {
    Build(PixelCanvas(Element("Sound", 0, 0, 100, 100, R"({"type": "Image"},
                   {"type": "Toggle", "isOn": true, "graphic": "Check", "onValueChanged": [{"target": "probe", "method": "Flag"}]})",
                         Element("Check", 10, 10, 80, 80, R"({"type": "Image"})"))));
    Frames(1);
    auto* t = Get<Toggle>("Sound");
    auto* probe = Get<CallProbe>("Probe");
    int code = 0;
    // A second listener next to the one from data, so that both kinds are seen to stay silent or
    // to run.
    t->onValueChanged.AddListener([&](bool) { ++code; });

    t->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(t->isOn());
    // Find passes over inactive objects, so not finding Check means that the toggle has
    // deactivated it.
    EXPECT_FALSE(GameObject::Find("Check")) << "the check mark follows the state";
    EXPECT_TRUE(probe->flags.empty());
    EXPECT_EQ(code, 0);

    // The toggle is already off from the silent change above, so this sets the value it has.
    t->SetIsOn(false);
    EXPECT_EQ(code, 0) << "no change, no notification";
    t->SetIsOn(true);
    EXPECT_EQ(probe->flags, std::vector<bool>{true}) << "a call without an arg receives the new value";
    EXPECT_EQ(code, 1);

    // A tap goes through the same notification as SetIsOn: the toggle was on, so the handler
    // receives false as its second value.
    Input::Script().BeginTouch(0, {50, 50});
    Frames(1);
    Input::Script().EndTouch(0);
    Frames(1);
    EXPECT_FALSE(t->isOn());
    EXPECT_EQ(probe->flags, (std::vector<bool>{true, false}));
}

TEST_F(UiTest, PersistentCallsCarryTheirArgumentAndSurviveRemoveAllListeners) {
    // The two Add calls differ in whether they name the component. Each press adds 1 + 0.5 = 1.5
    // to the sum, whichever way the method was found.
    Build(PixelCanvas(Element("Plus", 0, 0, 10, 10, R"({"type": "Image"}, {"type": "Button", "onClick": [
                       {"target": "probe", "method": "Add", "arg": 1},
                       {"target": "probe", "component": "CallProbe", "method": "Add", "arg": 0.5},
                       {"target": "probe", "method": "Name", "arg": "laps"}]})")));
    auto* b = Get<Button>("Plus");
    auto* probe = Get<CallProbe>("Probe");
    int runtime = 0;
    // Added before the listener that clears the list, so it has its turn in the first press and is
    // gone by the second.
    b->onClick.AddListener([&] { ++runtime; });
    // A handler that clears the listeners while the event runs: the run in progress finishes as it began.
    b->onClick.AddListener([&] { b->onClick.RemoveAllListeners(); });
    b->Press();
    EXPECT_FLOAT_EQ(probe->sum, 1.5f) << "an integer arg reaches a float parameter as its number";
    EXPECT_EQ(probe->name, "laps");
    EXPECT_EQ(runtime, 1);
    // The second press brings the sum to 1.5 + 1.5 = 3, while the runtime count stays where the
    // first press left it.
    b->Press();
    EXPECT_EQ(runtime, 1) << "code listeners are gone";
    EXPECT_FLOAT_EQ(probe->sum, 3.0f) << "calls set up in data stay";
}

TEST_F(UiTest, BadHandlersInDataNameTheFileObjectAndField) {
    struct Case {
        // Spliced in as the value of onClick, so it must be valid JSON in itself. The mistakes are
        // in meaning, not in syntax.
        const char* calls;
        const char* message;
    } cases[] = {
        {R"([{"target": "probe", "method": "Explode"}])", "no component with a method \"Explode\""},
        {R"([{"target": "nobody", "method": "Hit"}])", "no object \"nobody\""},
        {R"([{"target": "probe"}])", "missing"},
        {R"([{"target": "probe", "method": "Hit", "arg": [1]}])", "expected a number"},
        {R"([{"target": "probe", "method": "Hit", "delay": 2}])", "unknown key"},
        {R"({"target": "probe"})", "expected a list of calls"},
    };
    for (const Case& c : cases) {
        // The std::string around the literal is needed: without it the first + would try to add
        // two char pointers, which does not compile. LoadError hands back the text of the failed
        // load.
        std::string err = LoadError(PixelCanvas(Element("B", 0, 0, 10, 10, std::string(R"({"type": "Button", "onClick": )") + c.calls + "}")));
        // Each message must lead an author of scene data to the spot: the file, the object, the
        // field and then the cause.
        EXPECT_NE(err.find("inline.json"), std::string::npos) << err;
        EXPECT_NE(err.find("object \"B\""), std::string::npos) << err;
        EXPECT_NE(err.find("onClick"), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST_F(UiTest, RectanglesFollowAnchorsPivotAndSize) {
    const Rect parent{0, 0, 1000, 500};
    // The size is the parent's size times the anchor span, plus sizeDelta; the pivot sits at the
    // anchor point plus pos. For the top bar the width is 1000 - 40 = 960 and the height 60. Its
    // pivot is the top edge at 500 - 20 = 480, so y is 480 - 60 = 420, and x is 500 - 480 = 20.
    struct Case {
        Vec2 anchorMin, anchorMax, pivot, pos, size;
        Rect expected;
    } cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {450, 225, 100, 50}},  // centred
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1000, 500}},                  // stretched
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 960, 480}},             // inset
        {{1, 0}, {1, 0}, {1, 0}, {-20, 30}, {120, 160}, {860, 30, 120, 160}},               // bottom-right corner
        {{0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {-40, 60}, {20, 420, 960, 60}},               // top bar
    };
    // LocalRect is given the parent rectangle, so no canvas and no frame are needed. One object
    // serves every case because the loop sets all five inputs anew.
    GameObject* go = GameObject::Create("R");
    auto* rt = go->AddComponent<RectTransform>();
    for (const Case& c : cases) {
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.pos;
        rt->sizeDelta = c.size;
        Rect r = rt->LocalRect(parent);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}

TEST_F(UiTest, ACanvasScalesToTheScreen) {
    GameObject* go = GameObject::Create("C");
    auto* c = go->AddComponent<Canvas>();
    c->referenceResolution = {1280, 720};
    c->matchWidthOrHeight = 0.5f;
    EXPECT_FLOAT_EQ(c->ScaleFor(1280, 720), 1.0f);
    // 1920/1280 and 1080/720 are both 1.5, so the blend between width and height makes no
    // difference here.
    EXPECT_FLOAT_EQ(c->ScaleFor(1920, 1080), 1.5f);
    // The blend multiplies powers of the two ratios: 2^0.5 * 1^0.5 = 1.414. A plain average would
    // give 1.5 and fail.
    EXPECT_NEAR(c->ScaleFor(2560, 720), std::sqrt(2.0f), 1e-5f) << "width x2, height x1: the geometric middle";
    // At 1 only the height counts, and 720/720 = 1 however wide the screen is.
    c->matchWidthOrHeight = 1;
    EXPECT_FLOAT_EQ(c->ScaleFor(2560, 720), 1.0f);
    c->scaleMode = CanvasScaleMode::ConstantPixelSize;
    // In this mode the screen size and the reference resolution drop out, and the factor is
    // returned as set.
    c->scaleFactor = 2;
    EXPECT_FLOAT_EQ(c->ScaleFor(640, 480), 2.0f);
}

TEST_F(UiTest, RotatedAndScaledElementsAreHitWhereTheyAreDrawn) {
    Build(PixelCanvas(Element("Needle", 500, 300, 200, 20, R"({"type": "Image"}, {"type": "HoldProbe"})")));
    GameObject* n = GameObject::Find("Needle");
    auto* rt = n->GetComponent<RectTransform>();
    // Element leaves the pivot in the corner. Moving it to the centre would shift the rectangle,
    // so the position moves by half the size as well, and the needle still covers x 500 to 700, y
    // 300 to 320.
    rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = {600, 310};
    // Turned 90 degrees about its centre (600, 310): it now stands upright, 20 wide and 200 tall.
    n->transform()->SetLocalEulerAngles({0, 0, 90});
    // The frame lays the turned element out before the raycasts read it. It now covers x 590 to
    // 610 and y 210 to 410, so (520, 310) is outside and (600, 390) inside.
    Frames(1);
    auto* es = EventSystem::Get();
    EXPECT_TRUE(es->RaycastAll({520, 310}).empty()) << "the old left end is empty now";
    EXPECT_FALSE(es->RaycastAll({600, 390}).empty()) << "the new top end";
    n->transform()->SetLocalEulerAngles({0, 0, 0});
    // Half of 200 about x = 600 leaves x 550 to 650: 520 falls outside, 560 inside.
    n->transform()->SetLocalScale({0.5f, 1, 1});
    Frames(1);
    EXPECT_TRUE(es->RaycastAll({520, 310}).empty()) << "half as wide about its centre";
    EXPECT_FALSE(es->RaycastAll({560, 310}).empty());
}

TEST_F(UiTest, SliderValuesStayInRangeAndFollowThePointer) {
    Build(PixelCanvas(Element("Volume", 100, 100, 400, 20, R"({"type": "Image"},
                   {"type": "Slider", "minValue": 0, "maxValue": 10, "value": 4, "fillRect": "Fill",
                    "onValueChanged": [{"target": "probe", "method": "Add"}]})",
                         Element("Fill", 0, 0, 0, 0, R"({"type": "Image"})"))));
    Frames(1);
    auto* s = Get<Slider>("Volume");
    auto* probe = Get<CallProbe>("Probe");
    EXPECT_FLOAT_EQ(s->value(), 4);
    s->SetValue(25);
    EXPECT_FLOAT_EQ(s->value(), 10);
    // Exactly 10 also shows that loading the slider with the value 4 ran no handler, since the
    // probe adds up what it gets.
    EXPECT_FLOAT_EQ(probe->sum, 10) << "the handler got the clamped value";
    // Clamped to the lower end, 0, and silent: the sum stays at 10.
    s->SetValueWithoutNotify(-3);
    EXPECT_FLOAT_EQ(s->value(), 0);
    EXPECT_FLOAT_EQ(probe->sum, 10);
    s->wholeNumbers = true;
    // The track starts at x = 100 and is 400 wide, so this touch is 0.74 along it, which is 7.4 on
    // the scale from 0 to 10.
    Input::Script().BeginTouch(0, {100 + 400 * 0.74f, 110});
    Frames(1);
    EXPECT_FLOAT_EQ(s->value(), 7) << "7.4 rounds to 7";
    // The fill ends at 7/10, the rounded value, and not at the pointer's own 0.74.
    EXPECT_FLOAT_EQ(Get<RectTransform>("Fill")->anchorMax.x, 0.7f);
    // The finger has stayed down since the last touch, so this is a drag: 0.2 along the track
    // gives 2.
    Input::Script().MoveTouch(0, {100 + 400 * 0.2f, 110});
    Frames(1);
    EXPECT_FLOAT_EQ(s->value(), 2) << "dragging moves the value";
}

TEST_F(UiTest, InputFieldTakesTypedTextWithinItsRules) {
    Build(PixelCanvas(Element("Name", 0, 0, 300, 40, R"({"type": "Image"},
                   {"type": "InputField", "characterLimit": 5, "contentType": "IntegerNumber", "textComponent": "Shown",
                    "onEndEdit": [{"target": "probe", "method": "Name"}]})",
                         Element("Shown", 0, 0, 300, 40, R"({"type": "Text"})"))));
    auto* f = Get<InputField>("Name");
    auto* probe = Get<CallProbe>("Probe");
    Input::Script().TypeText("12");
    Frames(1);
    EXPECT_EQ(f->text(), "") << "typing goes nowhere before the field has focus";
    // A press and release inside the field (x 0 to 300, y 0 to 40) gives it the focus.
    Input::Script().BeginTouch(0, {10, 10});
    Frames(1);
    Input::Script().EndTouch(0);
    Frames(1);
    ASSERT_TRUE(f->isFocused());
    // The literal is split after \x01 because a hex escape takes every hex digit that follows and
    // would swallow 5678. Of the input, the letter a is dropped, "-1234" fills the limit of five,
    // and the control character and the rest are refused.
    Input::Script().TypeText("-12a34\x01" "5678");
    Frames(1);
    EXPECT_EQ(f->text(), "-1234") << "digits and a leading minus, five characters";
    Input::Script().TapKey(KeyCode::Backspace);
    Frames(1);
    EXPECT_EQ(f->text(), "-123");
    // Return ends the edit: the field loses focus and onEndEdit passes its text on, as the call in
    // data has no arg of its own.
    Input::Script().TapKey(KeyCode::Return);
    Frames(2);
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(probe->name, "-123");

    f->contentType = InputContentType::Standard;
    f->characterLimit = 3;
    // The letter é takes two bytes in UTF-8, so the three characters kept are four bytes long. A
    // limit in bytes would stop after the é. Text set from code obeys the limit just as typed text
    // does.
    f->SetText("h\xC3\xA9llo");
    EXPECT_EQ(f->text(), "h\xC3\xA9l") << "the limit counts characters, not bytes";
}

TEST_F(UiTest, DropdownChoosesFromItsList) {
    Build(PixelCanvas(Element("Quality", 100, 600, 200, 40, R"({"type": "Image"},
                   {"type": "Dropdown", "options": ["Low", "Medium", "High"], "value": 2, "captionText": "Caption",
                    "itemHeight": 40, "onValueChanged": [{"target": "probe", "method": "Add"}]})",
                         Element("Caption", 0, 0, 200, 40, R"({"type": "Text"})"))));
    Frames(1);
    auto* d = Get<Dropdown>("Quality");
    auto* probe = Get<CallProbe>("Probe");
    // Values are indices from 0, so 2 is the third option, and the caption shows it without any
    // choice having been made.
    EXPECT_EQ(Get<Text>("Caption")->text, "High");
    auto tap = [&](Vec2 p) {
        Input::Script().BeginTouch(0, p);
        Frames(1);
        Input::Script().EndTouch(0);
        Frames(2);
    };
    tap({150, 620});
    ASSERT_TRUE(d->expanded());
    // The list hangs from the dropdown's lower edge at y = 600 in rows of 40. Row 1 spans y 520 to
    // 560, and 600 - 40 - 20 = 540 is its middle.
    tap({150, 600 - 40 * 1 - 20});  // the second entry, under the dropdown
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(d->value(), 1);
    EXPECT_EQ(Get<Text>("Caption")->text, "Medium");
    // The handler receives the index chosen, 1, and not the option's text.
    EXPECT_FLOAT_EQ(probe->sum, 1);
    tap({150, 620});
    tap({1000, 100});  // anywhere else closes the list without a change
    EXPECT_FALSE(d->expanded());
    EXPECT_EQ(d->value(), 1);
}

// A click that plays the scene's first sound adds the audio system while the UI system is running.
class FirstSound : public Component {
public:
    static void Methods(MethodTable<FirstSound>& m) { m("Play", &FirstSound::Play); }
    // An empty system whose only use is to take up a place in the engine's list.
    struct Extra : EngineSystem {};
    void Play() {
        AudioSource::PlayClipAtPoint("button", {}, 1);
        // More systems than the list has room for, so it has to grow under the running loop.
        for (int i = 0; i < 16; ++i) Engine::current()->AddSystem<Extra>();
    }
};
RL_COMPONENT(FirstSound, "FirstSound");

TEST_F(UiTest, HandlersMayAddEngineSystemsWhileTheUiRuns) {
    // The test means something only if the click is what brings the audio system in, so it must
    // not exist beforehand.
    ASSERT_EQ(engine().GetSystem<AudioSystem>(), nullptr);
    Build(PixelCanvas(Element("Horn", 0, 0, 100, 100, R"({"type": "Image"},
                   {"type": "Button", "onClick": [{"target": "Horn", "method": "Play"}]}, {"type": "FirstSound"})")));
    engine().AddSystem<FirstSound::Extra>();  // a system after the UI's, still to run in that frame
    Input::Script().BeginTouch(0, {50, 50});
    Frames(1);
    Input::Script().EndTouch(0);
    Frames(2);
    EXPECT_NE(engine().GetSystem<AudioSystem>(), nullptr);
    // The object left by the one-shot sound proves that Play itself ran, besides the system being
    // there.
    EXPECT_NE(GameObject::Find("One shot audio"), nullptr);
}

TEST_F(UiTest, AKeyShortcutPressesItsButtonWhileItCan) {
    // Two counters keep the two effects apart: hits counts clicks of the button, sum counts the
    // shortcut's own onPress with its arg of 1.
    Build(PixelCanvas(Element("Pause", 0, 0, 100, 100, R"({"type": "Image"},
                   {"type": "Button", "onClick": [{"target": "probe", "method": "Hit"}]},
                   {"type": "KeyShortcut", "key": "Escape", "button": "Pause", "onPress": [{"target": "probe", "method": "Add", "arg": 1}]})")));
    auto* probe = Get<CallProbe>("Probe");
    Input::Script().TapKey(KeyCode::Escape);
    Frames(2);
    EXPECT_EQ(probe->hits, 1);
    EXPECT_FLOAT_EQ(probe->sum, 1);
    // Unlike a tap, the key stays down across all ten frames, yet it may count just once.
    Input::Script().PressKey(KeyCode::Escape);
    Frames(10);
    EXPECT_EQ(probe->hits, 2) << "once per press, not per frame held";
    Input::Script().ReleaseKey(KeyCode::Escape);
    // This holds back the button only. The shortcut's own onPress still runs for the next tap,
    // which is why the sum ends at 3 while hits stays at 2.
    Get<Button>("Pause")->SetInteractable(false);
    Input::Script().TapKey(KeyCode::Escape);
    Frames(2);
    EXPECT_EQ(probe->hits, 2) << "a button that cannot be clicked is not pressed by its key either";
    GameObject::Find("Pause")->SetActive(false);
    Input::Script().TapKey(KeyCode::Escape);
    Frames(2);
    EXPECT_FLOAT_EQ(probe->sum, 3) << "onPress ran for the second and third press, not while hidden";
}

// What a graphic adds to the overlay for its rectangle, drawn straight through the identity.
namespace {
// The mesh writes into the list it was given. Under the identity the vertices come out in the
// rectangle's own coordinates, so tests can compare them with it directly.
OverlayDrawList Drawn(Graphic& g, const Rect& r) {
    OverlayDrawList list;
    UIMesh mesh(list);
    g.Populate(mesh, r, Mat4::Identity());
    return list;
}
// Every three vertices form a triangle, with no index list. The absolute value makes the winding
// irrelevant, but triangles that overlap count twice, so a fan folded over itself would show as
// too much area. An empty list gives 0.
float TriangleArea(const OverlayDrawList& l) {
    float area = 0;
    for (size_t i = 0; i + 2 < l.vertices.size(); i += 3) {
        const Vec2 a = l.vertices[i].position, b = l.vertices[i + 1].position, c = l.vertices[i + 2].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}
}  // namespace

// A rounded plain image is a fan that covers its whole rounded rectangle (four corner arcs of eight
// steps, closed all round), drawn again the same every frame.
TEST_F(UiTest, ARoundedImageCoversItsRoundedRectangle) {
    GameObject* go = GameObject::Create("Panel");
    auto* img = go->AddComponent<Image>();
    img->cornerRadius = 10;
    const Rect r{0, 0, 100, 40};
    // 4000 less about 86 for the corners is about 3914. Eight chords per corner lie slightly
    // inside the arc and lose about 2 in all, which the tolerance of 3 below allows for.
    const float exact = 100 * 40 - (4 - kPi) * 10 * 10;  // the corners' arcs, as chords of 8 steps
    const OverlayDrawList first = Drawn(*img, r);
    // Eight steps have nine points, so four corners give 36 outline points. A closed fan has one
    // triangle for each of them.
    EXPECT_EQ(first.vertices.size(), 36u * 3u);
    EXPECT_NEAR(TriangleArea(first), exact, 3.0f);
    // Compared exactly: a second draw of the same image must not depend on anything the first one
    // left behind.
    EXPECT_EQ(TriangleArea(Drawn(*img, r)), TriangleArea(first));
    for (const OverlayVertex& v : first.vertices) {
        EXPECT_GE(v.position.x, r.x - 1e-3f);
        EXPECT_LE(v.position.x, r.x + r.width + 1e-3f);
    }
}

// A best-fit label shrinks until its text fits the rectangle, and every glyph it draws is inside it.
TEST_F(UiTest, ABestFitLabelDrawsInsideItsRectangle) {
    if (!Font::Default()) GTEST_SKIP() << "no DejaVu Sans on this machine (fonts-dejavu-core)";
    GameObject* go = GameObject::Create("Label");
    auto* t = go->AddComponent<Text>();
    t->text = "Top 3 Rank To Clear This Track";
    // Far too large for 30 characters in a width of 120, so the label has to shrink. The low
    // minSize leaves it room to do so.
    t->fontSize = 40;
    t->bestFit = true;
    t->minSize = 4;
    const Rect r{0, 0, 120, 30};
    for (int pass = 0; pass < 2; ++pass) {  // the second from the label's kept layout
        const OverlayDrawList l = Drawn(*t, r);
        // Without any glyphs the loop below would check nothing and pass.
        ASSERT_FALSE(l.vertices.empty());
        for (const OverlayVertex& v : l.vertices) {
            EXPECT_LE(v.position.x, r.width + 0.5f) << pass;
            EXPECT_GE(v.position.y, -0.5f) << pass;
            EXPECT_LE(v.position.y, r.height + 0.5f) << pass;
        }
    }
}

namespace {
// Shows its object's "Late" child from its Update: a change made between the frame's layout for pointer
// events and its picture.
class ShowLater : public Component {
public:
    // Searches from its own transform because the child is inactive, and the lookup by name
    // through GameObject would not find it.
    void Update() override {
        if (Transform* t = transform()->Find("Late")) t->gameObject()->SetActive(true);
    }
};
RL_COMPONENT(ShowLater, "ShowLater");

class OverlayCount : public RenderBackend {
public:
    // Overwritten by each overlay drawn, so it holds the count of the latest picture only.
    size_t vertices = 0;
    bool hasPixels() const override { return true; }
    void DrawOverlay(const OverlayDrawList& l) override { vertices = l.vertices.size(); }
};
}  // namespace

// The picture is laid out after the frame's updates: what they show is in the same frame.
TEST_F(UiTest, WhatAnUpdateShowsIsInThatFramesPicture) {
    auto log = std::make_unique<OverlayCount>();
    // Taken before the move below gives the backend to the render system. The pointer is good only
    // for as long as that backend stays installed.
    OverlayCount* overlay = log.get();
    RenderSystem::Get()->SetBackend(std::move(log));
    Build(PixelCanvas(Element("Panel", 20, 20, 200, 160, R"({"type": "ShowLater"})")));
    GameObject* late = GameObject::Create("Late");
    late->AddComponent<RectTransform>();
    late->AddComponent<Image>();
    late->transform()->SetParent(GameObject::Find("Panel")->transform(), false);
    // Hidden before the first frame runs, so only the Update of ShowLater can bring it into the
    // picture.
    late->SetActive(false);
    Frames(1);
    // Panel has no graphic of its own, so all six vertices, two triangles, belong to Late.
    EXPECT_EQ(overlay->vertices, 6u) << "the image the update showed, one quad";
    // Takes the backend out again. The overlay pointer must not be read after this.
    RenderSystem::Get()->SetBackend(nullptr);
}

// Headless, the canvases are laid out only for a reader: whichever way a rectangle is read, it reads as
// laid out; once read, frames lay out at their start again (a change made after the start shows in the
// next frame, as in a window), until a scene load; a pointer lays out at the start so that it hits.
TEST_F(UiTest, HeadlessLayoutIsMadeForItsFirstReaderAndThenEveryFrame) {
    // The setting is static and so outlives the engine and this test. Resetting it in the
    // destructor also covers an assertion that leaves the test early.
    struct LayoutOnRead {
        LayoutOnRead() { EventSystem::SetLayoutOnRead(true); }
        ~LayoutOnRead() { EventSystem::SetLayoutOnRead(false); }
    } on;
    const Rect atStart{100, 50, 200, 80}, moved{140, 50, 200, 80};
    // Exact comparison works because the positions and sizes are small whole numbers, which floats
    // hold exactly.
    auto same = [](const Rect& a, const Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    // The panel is drawn twice its size about its bottom-left corner (100, 50), so every reader sees
    // something only a layout gives it.
    const struct Reader {
        const char* name;
        std::function<bool(RectTransform*)> laidOut;
    } readers[] = {
        {"rect", [&](RectTransform* rt) { return same(rt->rect(), atStart); }},
        {"screen corners",
         [](RectTransform* rt) {
             // Corner 0 is the bottom left and corner 2 the top right: 100 + 2 * 200 = 500 and 50
             // + 2 * 80 = 210.
             Vec2 c[4];
             rt->GetScreenCorners(c);
             return c[0].x == 100 && c[0].y == 50 && c[2].x == 500 && c[2].y == 210;
         }},
        {"canvas to screen",
         [](RectTransform* rt) {
             // Doubling about (100, 50) sends the origin to 100 - 2 * 100 = -100 and 50 - 2 * 50 =
             // -50.
             Vec3 p = rt->canvasToScreen().MultiplyPoint3x4({0, 0, 0});
             return p.x == -100 && p.y == -50;
         }},
        {"contains a point", [](RectTransform* rt) { return rt->ContainsScreenPoint({450, 200}); }},
    };
    for (const Reader& reader : readers) {
        // A new engine for every reader, or the first one's read would already have switched on
        // the layout that the later ones are meant to cause.
        engine_ = std::make_unique<Engine>();
        Build(PixelCanvas(Element("Panel", 100, 50, 200, 80, R"({"type": "Image"})")));
        auto* rt = Get<RectTransform>("Panel");
        rt->transform()->SetLocalScale({2, 2, 1});
        // Both frames pass without any read, so the check after them is the first reader. The
        // point (450, 200) in the last case is inside only the doubled panel, which reaches (500,
        // 210).
        Frames(2);
        EXPECT_TRUE(reader.laidOut(rt)) << reader.name << ": the first read lays the canvases out";
    }
    // After the first read every frame lays out at its start: a change after it waits for the next frame.
    engine_ = std::make_unique<Engine>();
    Build(PixelCanvas(Element("Panel", 100, 50, 200, 80, R"({"type": "Image"})")));
    auto* rt = Get<RectTransform>("Panel");
    Frames(1);
    // This is the first read. It makes the layout and sets the following frames to lay out at
    // their start.
    EXPECT_TRUE(same(rt->rect(), atStart));
    rt->anchoredPosition = {140, 50};
    EXPECT_TRUE(same(rt->rect(), atStart)) << "laid out at the frame's start, not again for every read";
    Frames(1);
    EXPECT_TRUE(same(rt->rect(), moved));
    Frames(1);
    // The layout at this frame's start used 140, so the read below still has to give the moved
    // rectangle.
    rt->anchoredPosition = {100, 50};
    EXPECT_TRUE(same(rt->rect(), moved)) << "a later frame laid out at its start too";
    // Puts 140 back so that the last step can tell the two orders apart: a layout at the next
    // frame's start would read 140, one made at the read gives 100.
    rt->anchoredPosition = {140, 50};
    // A scene load forgets the reader: the next frame leaves its layout to a read again.
    EventSystem::Get()->SceneLoaded();
    Frames(1);
    rt->anchoredPosition = {100, 50};
    EXPECT_TRUE(same(rt->rect(), atStart)) << "laid out for the read, after the change";
}

TEST_F(UiTest, HeadlessLayoutOnReadStillLetsAPointerClick) {
    struct LayoutOnRead {
        LayoutOnRead() { EventSystem::SetLayoutOnRead(true); }
        ~LayoutOnRead() { EventSystem::SetLayoutOnRead(false); }
    } on;
    Build(PixelCanvas(Element("Go", 100, 100, 200, 80, R"({"type": "Image"},
                   {"type": "Button", "onClick": [{"target": "probe", "method": "Hit"}]})")));
    auto* probe = Get<CallProbe>("Probe");
    // No rectangle is read anywhere in this test, so the pointer is the only thing that can cause
    // a layout.
    Frames(2);  // nobody has read the layout
    // The point is inside Go (x 100 to 300, y 100 to 180), but it can hit only if the canvas is
    // laid out before the pointer is handled in that same frame.
    Input::Script().SetMousePosition({150, 120});
    Input::Script().SetMouseButton(0, true);
    Frames(1);
    Input::Script().SetMouseButton(0, false);
    Frames(1);
    EXPECT_EQ(probe->hits, 1);
}
