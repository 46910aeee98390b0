// The small gameplay components the ramp scene shares with the race scenes.
#include "game/ramp/ControlButton.h"
#include "game/ramp/RampRules.h"
#include "game/ramp/SetColliderSize.h"
#include "game/ramp/SpeedCalculator.h"
#include "game/ramp/destroyParticle.h"
#include "game/ramp/gameplayController.h"
#include "game/ramp/nosRotator.h"
#include "vehicles/Vehicle.h"
#include "vehicles/ScriptedDriver.h"
#include "vehicles/TouchControls.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/ramp/RampFixture.h"

namespace {

// Each test builds a small scene by hand, adds the component under test next to the parts it works
// on, and checks what it leaves in them: a sprite, a caption, a text, a collider's size, an active
// flag. The button, the speed readout, the spinner and the self-removing effect work from the
// engine's clock, so their tests change an input, run frames or seconds, and only then look.
// Collider fitting happens on activation and the presenter is called directly, so those results
// are checked with no frame in between.
TEST_F(RampTest, ControlButtonShowsTheModeATapWouldChooseNext) {
    GameObject* go = engine_->CreateObject("ControlMode");
    // The icon is an Image on the button's own object; nothing links the two by hand, unlike the
    // caption below.
    auto* image = go->AddComponent<Image>();
    auto* button = go->AddComponent<ControlButton>();
    button->controls = {"buttons", "tilt", "wheel"};
    button->captions = {"BUTTONS", "TILT", "WHEEL"};
    auto* caption = engine_->CreateObject("Caption")->AddComponent<Text>();
    button->caption = caption;
    auto* touch = engine_->CreateObject("Controls")->AddComponent<TouchControls>();
    // The icon and the word name the same mode: the one after the current one.
    const char* sprite[] = {"tilt", "wheel", "buttons"};
    // Both tables are the button's lists moved on by one, wrapping at the end: index 2 expects
    // entry 0, the buttons.
    const char* word[] = {"TILT", "WHEEL", "BUTTONS"};
    for (int index = 0; index < 3; ++index) {
        touch->SetControlIndex(index);
        Frames(1);
        EXPECT_EQ(image->sprite, sprite[index]) << index;
        EXPECT_EQ(caption->text, word[index]) << index;
    }
    // Too few sprites: the icon stays as it is while the word still follows, and the other way round.
    button->controls = {"only one"};
    // The mode after 0 is entry 1, which a list of one sprite lacks. The icon keeps "buttons" from
    // the loop's last pass, while the word moves from BUTTONS to TILT.
    touch->SetControlIndex(0);
    Frames(1);
    EXPECT_EQ(image->sprite, "buttons");
    EXPECT_EQ(caption->text, "TILT");
    button->controls = {"buttons", "tilt", "wheel"};
    button->captions = {};
    // The mode after 1 is entry 2: the icon moves on to the wheel, and with no captions at all the
    // word stays at TILT.
    touch->SetControlIndex(1);
    Frames(1);
    EXPECT_EQ(image->sprite, "wheel");
    EXPECT_EQ(caption->text, "TILT");
}

TEST_F(RampTest, SpeedReadoutFollowsTheActivePlayerCar) {
    Resources::SetRoot(RAMPLINE_ASSETS);  // the real car template
    GameObject* ground = engine_->CreateObject("Ground");
    ground->transform()->SetLocalScale({200, 1, 400});
    // Centred half a unit down and one unit thick, the ground has its top at y = 0, just under the
    // car placed at 0.5.
    ground->transform()->SetPosition({0, -0.5f, 150});
    ground->AddComponent<BoxCollider>();
    GameObject* readout = engine_->CreateObject("Readout");
    auto* text = readout->AddComponent<TextMesh>();
    text->text = "idle";
    auto* speed = readout->AddComponent<SpeedCalculator>();
    Frames(5);
    EXPECT_EQ(text->text, "idle");  // no player car yet

    const Template* t = Resources::LoadTemplate("PlayerVehicles/Rampster");
    ASSERT_NE(t, nullptr);
    GameObject* carObj = engine_->Instantiate(*t, {0, 0.5f, 0}, Quat::identity());
    auto* car = carObj->GetComponent<Vehicle>();
    car->controllable = true;
    // The car drops half a metre onto the ground first; a second lets it settle so that the
    // reading is 0.
    Seconds(1.0);
    EXPECT_EQ(text->text, "0\nKMH");  // standing
    auto* driver = carObj->AddComponent<ScriptedDriver>();
    driver->controls.throttle = 1.0f;
    car->SetDriver(driver);
    Seconds(3.0);
    EXPECT_GT(speed->KMPH, 20.0f);
    // Float equality leaves no room for an older sample: the readout must hold the car's speed as
    // it is after the last frame.
    EXPECT_FLOAT_EQ(speed->KMPH, car->SpeedKmh());
    EXPECT_EQ(text->text, RampRules::SpeedText(car->SpeedKmh()));
}

TEST_F(RampTest, PickUpSpinsAtItsRateAndEffectsRemoveThemselvesAfterThreeSeconds) {
    auto* spin = engine_->CreateObject("Nitro")->AddComponent<nosRotator>();
    spin->rotateSpeed = 90.0f;
    // Held by Ref because it is asked again after the object is gone, when a plain pointer would
    // dangle; the Ref then tests false.
    Ref<GameObject> effect = engine_->CreateObject("Sparks");
    effect->AddComponent<destroyParticle>();
    Seconds(1.0);
    EXPECT_NEAR(spin->transform()->localEulerAngles().y, 90.0f, 0.5f);
    // 1.0 + 1.9 = 2.9 s, still alive, and 0.2 more makes 3.1 s, gone. The two checks enclose the
    // three seconds without depending on the exact frame.
    Seconds(1.9);
    EXPECT_TRUE(effect);
    Seconds(0.2);
    EXPECT_FALSE(effect);
}

TEST_F(RampTest, ColliderFitsTheLayoutRectangleWhenEnabled) {
    GameObject* canvas = engine_->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* go = engine_->CreateObject("TouchArea", canvas->transform());
    // The fit runs on enabling, so the object stays inactive until its rectangle, box and anchors
    // are all in place.
    go->SetActive(false);
    auto* layout = go->AddComponent<RectTransform>();
    layout->anchorMin = {0, 0};  // stretched across the bottom of the canvas, 120 units high
    layout->anchorMax = {1, 0};
    layout->sizeDelta = {-80, 120};
    auto* box = go->AddComponent<BoxCollider>();
    // A depth other than 1 shows that the fit sets only width and height and leaves z alone.
    box->size = {1, 1, 3};
    go->AddComponent<SetColliderSize>();
    go->SetActive(true);
    Rect canvasRect = canvas->GetComponent<Canvas>()->CanvasRect();
    // The anchors span the full width, so sizeDelta.x is added to the canvas width; vertically
    // they coincide, so sizeDelta.y is the height itself.
    EXPECT_FLOAT_EQ(box->size.x, canvasRect.width - 80);
    EXPECT_FLOAT_EQ(box->size.y, 120);
    EXPECT_FLOAT_EQ(box->size.z, 3);

    GameObject* loose = engine_->CreateObject("Loose");  // outside any canvas: its own size
    loose->SetActive(false);
    loose->AddComponent<RectTransform>()->sizeDelta = {200, 50};
    auto* looseBox = loose->AddComponent<BoxCollider>();
    loose->AddComponent<SetColliderSize>();
    loose->SetActive(true);
    EXPECT_EQ(looseBox->size, (Vec3{200, 50, 1}));
}

TEST_F(RampTest, ControlsPresenterSwitchesTheOnScreenControls) {
    GameObject* controls = engine_->CreateObject("Controls");
    auto* presenter = engine_->CreateObject("Presenter")->AddComponent<gameplayController>();
    presenter->PlayerControllerUI = controls;
    Frames(1);
    EXPECT_EQ(gameplayController::instance.get(), presenter);
    presenter->falseCarController();
    EXPECT_FALSE(controls->activeSelf());
    presenter->trueCarController();
    EXPECT_TRUE(controls->activeSelf());
    // Nothing is asserted afterwards: the step passes by getting through these seconds without a
    // crash.
    Seconds(6.0);  // the scheduled banner hides run without an ad facade
}

}  // namespace
