// The shipped menu scene, run headless with a scratch store: purchases through the modal prompt, the race
// settings a race start writes, stored values out of range, the rate prompt, the level panel and the
// links.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "game/GamePrefKeys.h"
#include "game/shell/LevelSelection.h"
#include "game/shell/LoadingAd.h"
#include "game/shell/LoadingHints.h"
#include "game/shell/MenuLinks.h"
#include "game/shell/MenuManager.h"
#include "game/shell/ModeSelection.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "race/PlayerData.h"
#include "race/RacePrefKeys.h"
#include "race/TrackSelection.h"
#include "tests/shell/ShippedMenuFixture.h"

namespace {

using State = MenuManager::State;

// SetUp opens the store but starts no engine, so a test can write preferences first and then call
// Open(), which is when the menu reads them. A second Open() destroys the previous engine, so a
// MenuManager pointer from before it must not be used again.
class MenuScene : public ShippedMenuFixture {
protected:
    void SetUp() override {
        OpenStore("rl-menu-");
        Brumo::PlayerData::LoadCurrency();  // the first-start reset happens before the test's own values
    }
    // Frames run at 60 per second. Adding 0.5 before the cast rounds to the nearest frame, so a
    // product that lands just under a whole number, as 3.7 * 60 might, does not lose one.
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
    // Clearing first makes the amount the whole balance instead of an addition to it. The prompt
    // test relies on this: 3500 is left, SetCurrency(4000) follows, and after 3000 is deducted
    // exactly 1000 remains.
    static void SetCurrency(int amount) {
        Brumo::PlayerData::ClearData();
        Brumo::PlayerData::AddCurrency(amount, false);
    }
    // A missing object and a hidden one both give false. The check covers the parents too, so a
    // button inside a closed panel does not count as shown.
    static bool Shown(const char* name) {
        GameObject* g = GameObject::Find(name);
        return g && g->activeInHierarchy();
    }
    static std::string Label(const char* name) {
        GameObject* g = GameObject::Find(name);
        Text* t = g ? g->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }

};

TEST_F(MenuScene, BuyingAVehicleThroughThePromptTable) {
    struct Case {
        const char* what;
        int currency;
        bool bought;
        int left;
        const char* title;
    } cases[] = {
        {"enough", 5000, true, 3500, "CONFIRM ACTION"},
        {"exactly enough", 1500, true, 0, "CONFIRM ACTION"},
        {"not enough", 1499, false, 1499, "NOT ENOUGH CURRENCY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A row that bought the vehicle leaves its unlock keys behind, so the store is emptied
        // before the next row. The currency has to be set after that and before Open().
        Prefs::DeleteAll();
        SetCurrency(c.currency);
        MenuManager* menu = Open();
        ASSERT_NE(menu, nullptr);
        Click("GarageButton");
        Click("NextArrow");  // Slider, 1500
        ASSERT_EQ(menu->vehicleIndex, 1);
        ASSERT_FALSE(menu->menuVehicles[1].unlocked);
        Click("BuyVehicleButton");
        // Both outcomes open the prompt. Too little money gives a notice with another title, not a
        // silent refusal.
        ASSERT_TRUE(menu->promptOpen());
        EXPECT_EQ(Label("PromptTitle"), c.title);
        // The bought flag also tells which prompt is expected: a confirmation can be cancelled, a
        // notice can just be accepted.
        EXPECT_EQ(Shown("CancelButton"), c.bought) << "the notice has only the accept button";
        Click("AcceptButton");
        EXPECT_FALSE(menu->promptOpen());
        EXPECT_FALSE(Shown("PromptPanel"));
        EXPECT_EQ(menu->menuVehicles[1].unlocked, c.bought);
        // The purchase must reach the store and not just the menu's own list, since the next
        // Open() builds a new menu from the stored keys. The key is the vehicle's name followed by
        // "Unlocked".
        EXPECT_EQ(Prefs::GetInt("SliderUnlocked", 0), c.bought ? 1 : 0);
        EXPECT_EQ(Prefs::Get(PrefKeys::CarsUnlockedCount, 0), c.bought ? 1 : 0);
        EXPECT_EQ(Brumo::PlayerData::Currency(), c.left);
        EXPECT_EQ(Shown("SelectVehicleButton"), c.bought);
        EXPECT_EQ(Shown("BuyVehicleButton"), !c.bought);
    }
}

TEST_F(MenuScene, AnOwnedVehicleOpensNoPromptAndCostsNothing) {
    SetCurrency(5000);
    MenuManager* menu = Open();
    menu->VehicleSelect();
    ASSERT_TRUE(menu->menuVehicles[0].unlocked);
    // Buy() is called directly because the buy button is hidden for an owned vehicle, so a click
    // could not get here.
    menu->Buy();
    EXPECT_FALSE(menu->promptOpen());
    EXPECT_EQ(Brumo::PlayerData::Currency(), 5000);
}

TEST_F(MenuScene, ThePromptIsModalAndAcceptCompletesThePurchaseThatOpenedIt) {
    SetCurrency(5000);
    MenuManager* menu = Open();
    Click("GarageButton");
    Click("NextArrow");
    Click("BuyVehicleButton");  // Slider
    ASSERT_TRUE(menu->promptOpen());

    // The back key closes the prompt and goes nowhere else; nothing is bought.
    Input::Script().TapKey(KeyCode::Escape);
    // The scripted key press takes effect when frames run, so the prompt is still open until this
    // call.
    Frames(3);
    EXPECT_FALSE(menu->promptOpen());
    // Still in the garage: the key press that closed the prompt was not also taken as a step back
    // from the panel.
    EXPECT_EQ(menu->state, State::VehicleSelect);
    EXPECT_FALSE(menu->menuVehicles[1].unlocked);
    EXPECT_EQ(Brumo::PlayerData::Currency(), 5000);

    // Open it again; what is shown behind it changes (the arrows are refused while it is open, code may
    // still move the index): Accept buys the vehicle the prompt was opened for.
    Click("BuyVehicleButton");
    ASSERT_TRUE(menu->promptOpen());
    menu->NextArrow();
    EXPECT_EQ(menu->vehicleIndex, 1) << "the arrows do nothing while the prompt is open";
    menu->vehicleIndex = 3;
    Click("AcceptButton");
    // The vehicle is fixed when the prompt opens, not looked up from vehicleIndex at Accept. Index
    // 1 is unlocked for 1500, 5000 - 1500 = 3500, and index 3 stays locked.
    EXPECT_TRUE(menu->menuVehicles[1].unlocked);
    EXPECT_FALSE(menu->menuVehicles[3].unlocked);
    EXPECT_EQ(Brumo::PlayerData::Currency(), 3500);

    // Funds are checked again at Accept: money spent elsewhere meanwhile means no purchase, and the
    // currency never goes below zero.
    menu->vehicleIndex = 2;  // Viper, 4000 > 3500: not enough
    // Exactly the price of 4000, so Buy() opens the confirming prompt and not the notice.
    SetCurrency(4000);
    menu->Buy();
    ASSERT_TRUE(menu->promptOpen());
    Brumo::PlayerData::DeductCurrency(3000);
    // At this point 4000 - 3000 = 1000 is left against a price of 4000. Accept refuses the
    // purchase, leaves the 1000 alone and still closes the prompt.
    menu->AcceptPrompt();
    EXPECT_FALSE(menu->menuVehicles[2].unlocked);
    EXPECT_EQ(Brumo::PlayerData::Currency(), 1000);
    EXPECT_FALSE(menu->promptOpen());

    // Accept again on a closed prompt buys nothing.
    menu->AcceptPrompt();
    EXPECT_EQ(Brumo::PlayerData::Currency(), 1000);
}

TEST_F(MenuScene, PlayWritesTheRaceKeysOfTheShownTrack) {
    struct Case {
        int track;
        const char* scene;
        const char* raceType;
        int laps, opponents;
        const char* difficulty;
    } cases[] = {{0, "SunsetOval", "Circuit", 3, 3, "Easy"},
                 {1, "CanyonLoop", "LapKnockout", 4, 4, "Medium"},
                 {2, "HarbourCircuit", "Circuit", 3, 5, "Hard"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Prefs::DeleteAll();
        Prefs::Set(PrefKeys::LevelLocking, 2);  // every track unlocked
        MenuManager* menu = Open();
        menu->vehicleIndex = 0;
        menu->TrackSelect();
        menu->trackIndex = c.track;
        // The handle goes up by one with a scene load, so taking it before Play() lets the last
        // check tell one load from two.
        const int handle = engine_->activeScene().handle;
        menu->Play();
        menu->Play();  // a double tap
        EXPECT_EQ(menu->state, State::Loading);
        // No frame has run since Play(), so the keys are written inside the call itself and are in
        // place well before the race scene loads.
        EXPECT_EQ(Prefs::Get(PrefKeys::PlayerVehicle), "Apex");
        EXPECT_EQ(Prefs::Get(PrefKeys::RaceType), c.raceType);
        EXPECT_EQ(Prefs::Get(PrefKeys::Laps), c.laps);
        EXPECT_EQ(Prefs::Get(PrefKeys::Opponents), c.opponents);
        EXPECT_EQ(Prefs::Get(PrefKeys::AiDifficulty), c.difficulty);
        ASSERT_NE(Brumo::TrackSelection::instance.get(), nullptr);
        EXPECT_EQ(Brumo::TrackSelection::instance->trackIndex, c.track);
        // 3.7 s is just short of the 3.8 s delay, and the further 0.3 s below brings the total to
        // 4.0 s, just past it. A change to the delay has to move both numbers.
        Seconds(3.7);
        EXPECT_EQ(engine_->activeScene().name, "CarMenu") << "the loading panel shows for 3.8 s first";
        EXPECT_TRUE(Shown("LoadingPanel"));
        Seconds(0.3);
        EXPECT_EQ(engine_->activeScene().name, c.scene);
        EXPECT_EQ(engine_->activeScene().handle, handle + 1) << "one scene load however often Race was tapped";
    }
}

TEST_F(MenuScene, AdjustedRaceSettingsAreWhatPlayStores) {
    MenuManager* menu = Open();
    menu->TrackSelect();
    menu->trackIndex = 0;
    // Ten presses go past the end of the range in each direction, so the checks below see the
    // limits at work: opponents stop at maxOpponents, laps at 1 and the difficulty index at 1.
    for (int i = 0; i < 10; ++i) menu->AdjustAiCount(+1);
    for (int i = 0; i < 10; ++i) menu->AdjustLaps(-1);
    for (int i = 0; i < 10; ++i) menu->AdjustAiDifficulty(-1);
    menu->AdjustRaceType(+1);
    EXPECT_EQ(menu->menuTracks[0].aiCount, menu->maxOpponents);
    EXPECT_EQ(menu->menuTracks[0].laps, 1);
    EXPECT_EQ(menu->aiDiffIndex, 1);
    menu->Play();
    EXPECT_EQ(Prefs::Get(PrefKeys::Opponents), 5);
    EXPECT_EQ(Prefs::Get(PrefKeys::Laps), 1);
    // Track 0 stores "Easy" when left alone, as the test above shows. After the adjustment, index
    // 1 is stored as "Custom".
    EXPECT_EQ(Prefs::Get(PrefKeys::AiDifficulty), "Custom");
    EXPECT_EQ(Prefs::Get(PrefKeys::RaceType), "LapKnockout");
}

TEST_F(MenuScene, FreeModeStoresNoOpponentsAndOneLapAndLoadsAtOnce) {
    MenuManager* menu = Open();
    menu->trackIndex = 0;
    Click("FreeModeButton");
    EXPECT_EQ(Prefs::Get(PrefKeys::Opponents), 0);
    EXPECT_EQ(Prefs::Get(PrefKeys::Laps), 1);
    EXPECT_EQ(Prefs::Get(PrefKeys::PlayerVehicle), "Apex");
    // Three frames are enough here, because free mode skips the 3.8 s loading panel that a race
    // start goes through.
    Frames(3);
    EXPECT_EQ(engine_->activeScene().name, "freeMode");
}

TEST_F(MenuScene, ALockedTrackOrVehicleIsNotRaced) {
    MenuManager* menu = Open();
    menu->TrackSelect();
    menu->trackIndex = 2;  // locked on a fresh install
    menu->Play();
    EXPECT_NE(menu->state, State::Loading);
    // Play() refuses before it writes, so a locked track leaves no race keys behind for a later
    // scene to read.
    EXPECT_FALSE(Prefs::HasKey(PrefKeys::RaceType));
    // The track is now an unlocked one, so the second refusal can come from the vehicle alone.
    menu->trackIndex = 0;
    menu->vehicleIndex = 4;  // a locked vehicle
    menu->Play();
    EXPECT_NE(menu->state, State::Loading);
}

TEST_F(MenuScene, StoredValuesOutOfRangeAreSkippedWithALogLine) {
    const int tracks = 3;
    Prefs::Set(PrefKeys::LevelLocking, tracks);  // after the last track
    Prefs::Set(PrefKeys::SelectedVehicle, 17);
    Prefs::Set(PrefKeys::GraphicLevel, 9);
    // Colour and rim are stored per vehicle, with the vehicle's name in the key, so these two
    // belong to "Apex", the vehicle at index 0.
    Prefs::Set(PrefKeys::CurrentBodyColorKey("Apex"), 40);
    Prefs::Set(PrefKeys::CurrentRimKey("Apex"), -2);
    // Capturing starts before Open(), because the stored values are read and refused while the
    // menu starts.
    LogCapture log;
    MenuManager* menu = Open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->trackIndex, tracks - 1) << "the track panel opens on the last track, not past it";
    // 17 is skipped, not clamped to the last vehicle, so the index stays at 0. The stored track is
    // treated differently: 3 becomes 2.
    EXPECT_EQ(menu->vehicleIndex, 0);
    for (const char* key : {"SelectedVehicle 17", "GraphicLevel 9", "CurrentBodyColorApex 40", "CurrentRimApex -2"})
        EXPECT_TRUE(log.Contains(LogLevel::Error, key)) << key;
    // The unlock value 3 is one past the last index and must still leave the three tracks open,
    // not be dropped as out of range.
    for (const auto& t : menu->menuTracks) EXPECT_TRUE(t.unlocked) << t.name;
    menu->TrackSelect();
    menu->NextArrow();
    EXPECT_EQ(menu->trackIndex, 0) << "the arrows wrap";
}

// This test cannot use Open(), which would start a new engine and go straight to the menu. The
// splash and the menu have to be loaded in the same engine for the facade to live on.
TEST_F(MenuScene, BackFromTheResultsOpensTheGarage) {
    // The facade comes with the splash and stays for every later scene.
    engine_ = std::make_unique<Engine>();
    std::string error;
    engine_->SetBuildList(SceneLoader::ReadBuildList(error));
    ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("Splash")));
    Frames(1);
    auto* ads = Singleton<Orvel::AdManager>::Instance();
    ASSERT_NE(ads, nullptr);
    // The flag is set between the two loads, because the menu looks at it when it starts.
    ads->ShowGarage = true;
    ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("CarMenu")));
    Frames(2);
    ASSERT_NE(Singleton<Orvel::AdManager>::Instance(), nullptr) << "the facade is kept across scenes";
    EXPECT_EQ(MenuManager::instance->state, State::VehicleSelect);
    EXPECT_TRUE(Shown("VehicleSelectPanel"));
    // The flag works once: the menu clears it after opening the garage, so the next start of the
    // menu is an ordinary one.
    EXPECT_FALSE(ads->ShowGarage);
}

// The menu's names for the rate-prompt keys are the table's keys, not a second spelling of them.
static_assert(&MenuManager::RATEUSCOUNTER_PREF == &PrefKeys::RateUsCounter);
static_assert(&MenuManager::RATEUSCOMPLETED_PREF == &PrefKeys::RateUsCompleted);

// A new engine is made on each pass, so the counter can carry over just through the store. That is
// what the test is after, besides the rhythm of five.
TEST_F(MenuScene, RatePromptShowsOnEveryFifthStartUntilRated) {
    std::string shown;
    for (int start = 1; start <= 10; ++start) {
        Open();
        shown += Shown("RateUsPanel") ? '!' : '.';
    }
    EXPECT_EQ(shown, "....!....!");
    // The tenth start showed the prompt and put the counter back to 0. Its panel is still open,
    // which is why the button can be clicked next.
    EXPECT_EQ(Prefs::Get(PrefKeys::RateUsCounter), 0);
    Click("RateNowButton");
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], MenuLinks::RateLink());
    EXPECT_EQ(Prefs::Get(PrefKeys::RateUsCompleted), 1);
    // Five starts from a counter of 0 make up a full round, so the prompt would show on the last
    // one if the completed flag were ignored.
    for (int start = 1; start <= 5; ++start) {
        Open();
        EXPECT_FALSE(Shown("RateUsPanel")) << "start " << start;
    }
}

// A button is usable when its index is not above the unlock value: 2 opens indices 0, 1 and 2, so
// three buttons, and 10 opens the five there are. The value may be larger than the grid.
TEST_F(MenuScene, LevelButtonsAreUsableUpToTheUnlockValue) {
    struct Case {
        const char* mode;
        int unlock;
        const char* grid;
        std::vector<bool> usable;
        int storedByThird;  // what the third button stores, when usable
    } cases[] = {
        {"mode_1", 0, "Mode1Grid", {true, false, false, false, false}, -1},
        {"mode_1", 2, "Mode1Grid", {true, true, true, false, false}, 2},
        {"mode_1", 10, "Mode1Grid", {true, true, true, true, true}, 2},
        {"mode_2", 2, "Mode2Grid", {true, true, true, false, false}, 3},  // stunt buttons store index + 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " unlock " + std::to_string(c.unlock));
        Prefs::DeleteAll();
        Prefs::Set(PrefKeys::LevelUnlockKeyFor(c.mode), c.unlock);
        Open();
        Click("RampLevelsButton");
        Click(std::string(c.mode) == "mode_1" ? "MegaRampMode" : "StuntMode");
        EXPECT_EQ(Prefs::Get(PrefKeys::Mode, ""), c.mode);
        ASSERT_TRUE(Shown(c.grid));
        EXPECT_FALSE(Shown(std::string(c.mode) == "mode_1" ? "Mode2Grid" : "Mode1Grid"));
        // The sixth character of "mode_1" is the digit that also appears in the button names, as
        // in "Mode1Level3". A mode name of another form would break the lookup.
        const char m = c.mode[5];
        for (size_t i = 0; i < c.usable.size(); ++i) {
            std::string name = std::string("Mode") + m + "Level" + std::to_string(i + 1);
            auto* b = GameObject::Find(name)->GetComponent<Button>();
            EXPECT_EQ(b->interactable(), c.usable[i]) << name;
        }
        // The click is made on a locked button as well. It must then store no level and open no
        // loading panel, which the value -1 stands for below.
        Click((std::string("Mode") + m + "Level3").c_str());
        const auto& levelKey = PrefKeys::LevelKeyFor(c.mode);
        EXPECT_EQ(Prefs::HasKey(levelKey) ? Prefs::Get(levelKey, 0) : -1, c.storedByThird);
        EXPECT_EQ(Shown("LoadingPanel"), c.storedByThird >= 0);
    }
}

TEST_F(MenuScene, ALevelLoadsTheRampSceneOnceAfterTheLoadingPanel) {
    Open();
    Click("RampLevelsButton");
    Click("MegaRampMode");
    auto* levels = GameObject::Find("LevelPanel")->GetComponent<LevelSelection>();
    const int handle = engine_->activeScene().handle;
    // Both calls come without a frame between them. The first one wins: level 0 stays stored,
    // level 1 is dropped, and one scene is loaded.
    levels->LoadLevel(0);
    levels->LoadLevel(1);  // a double tap
    EXPECT_EQ(Prefs::Get(PrefKeys::Mode1Level), 0);
    Seconds(4.2);
    EXPECT_EQ(engine_->activeScene().name, "MegaRamp");
    EXPECT_EQ(engine_->activeScene().handle, handle + 1);
}

TEST_F(MenuScene, SelectModeWithAnotherValueKeepsTheModeAndOpensTheLevels) {
    Prefs::Set(PrefKeys::Mode, PrefKeys::ModeStunt);
    Open();
    Click("RampLevelsButton");
    // 3 matches neither mode, so the stored stunt mode is left as it is and the level panel opens
    // with the grid for that mode.
    GameObject::Find("ModePanel")->GetComponent<ModeSelection>()->SelectMode(3);
    Frames(1);
    EXPECT_EQ(Prefs::Get(PrefKeys::Mode, ""), PrefKeys::ModeStunt);
    EXPECT_TRUE(Shown("LevelPanel"));
    EXPECT_TRUE(Shown("Mode2Grid"));
    // Back to the modes, choose the other one: the grid is rebuilt for it.
    Click("LevelBackButton");
    Click("MegaRampMode");
    EXPECT_TRUE(Shown("Mode1Grid"));
    EXPECT_FALSE(Shown("Mode2Grid"));
}

TEST_F(MenuScene, LinksAreBuiltEncodedAndABadSchemeIsRefused) {
    MenuManager* menu = Open();
    // The subject is changed after the menu has started, so the link has to be built at the click
    // and not in advance.
    menu->emailSubject = "Hi & bye?";
    Click("MailButton");
    // The size is asserted before the element is read, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], "mailto:support@rampline.example?subject=Hi%20%26%20bye%3F&body=Hello%20Rampline%20team%2C");
    Click("MoreGamesButton");
    ASSERT_EQ(opened_.size(), 2u);
    // rfind with position 0 can match just at the start, so this tests for a prefix.
    EXPECT_EQ(opened_[1].rfind("https://", 0), 0u);

    LogCapture log;
    // The accepted scheme is https. Plain http is refused like the other schemes, and so is an
    // https link with a line break in it.
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "http://insecure.example", "https://x\n.example"})
        EXPECT_FALSE(MenuLinks::Open(bad)) << bad;
    EXPECT_EQ(opened_.size(), 2u) << "a refused link never reaches the opener";
    menu->emailAddress = "not an address";
    // The address has no @, so MailLink gives nothing and SendMail() must stop there without
    // opening a link.
    menu->SendMail();
    EXPECT_EQ(opened_.size(), 2u);
}

TEST_F(MenuScene, ThePlayersNameIsCleanedBeforeItIsStored) {
    MenuManager* menu = Open();
    menu->Settings();
    InputField* field = menu->playerName.get();
    ASSERT_NE(field, nullptr);
    // The text is put in without setting off the field's change handling, so the cleaning seen
    // below comes from the direct call. The literal is split because "\x07ck" would read the c as
    // another hex digit.
    field->SetTextWithoutNotify(" Ri\x07" "ck\x1b ");
    menu->SetPlayerNameFromInputField();
    EXPECT_EQ(Prefs::Get(PrefKeys::PlayerName), "Rick");
    // The cleaned name is written back into the field too, so the player sees what was stored.
    EXPECT_EQ(field->text(), "Rick");
}

TEST_F(MenuScene, HintsShowOneOfTheListAndNothingForAnEmptyList) {
    Open();
    GameObject* panel = MenuManager::instance->loadingPanel.get();
    ASSERT_NE(panel, nullptr);
    auto* h = panel->GetComponent<LoadingHints>();
    ASSERT_NE(h, nullptr);
    Text* label = h->hintText.get();
    panel->SetActive(true);
    // The hint is picked when the panel becomes active, without a frame having run. The choice may
    // differ from run to run, so the check is that the text is in the list.
    EXPECT_NE(std::find(h->hints.begin(), h->hints.end(), label->text), h->hints.end());
    panel->SetActive(false);
    // With a single entry the choice is known, so switching the panel on again can be checked for
    // an exact text.
    h->hints = {"Only this one"};
    for (int i = 0; i < 3; ++i) {
        panel->SetActive(true);
        EXPECT_EQ(label->text, "Only this one");
        panel->SetActive(false);
    }
    h->hints.clear();
    panel->SetActive(true);
    // The label still holds the last hint at this point, so an empty list has to clear it and not
    // just skip the choice.
    EXPECT_EQ(label->text, "");
}

}  // namespace

TEST_F(MenuScene, AResizedWindowLaysTheMenuOutAgainWithoutStretching) {
    Open();
    auto box = [](const char* name) {
        Vec2 c[4];
        GameObject::Find(name)->GetComponent<RectTransform>()->GetScreenCorners(c);
        // Corners 0 and 2 lie opposite each other: the first has the smaller x and y, the second
        // the larger. Their difference is the size of the element.
        return std::pair<Vec2, Vec2>{c[0], c[2]};
    };
    const auto before = box("GarageButton");
    const float aspect = (before.second.x - before.first.x) / (before.second.y - before.first.y);
    // The sizes are wider than, narrower than and equal to 16:9, so both directions of mismatch
    // are tried in one engine without restarting the scene.
    for (auto [w, h] : {std::pair{2560, 1080}, std::pair{800, 600}, std::pair{1920, 1080}}) {
        Screen::SetSize(w, h);
        Frames(2);
        const auto [lo, hi] = box("GarageButton");
        EXPECT_NEAR((hi.x - lo.x) / (hi.y - lo.y), aspect, 0.01f) << w << "x" << h << ": not stretched";
        for (const char* corner : {"SettingsButton", "PlayerCurrency", "ExitButton"}) {
            const auto [a, b] = box(corner);
            // Half a pixel of slack allows for rounding in the layout.
            EXPECT_GE(a.x, -0.5f) << corner << " " << w << "x" << h;
            EXPECT_GE(a.y, -0.5f) << corner;
            EXPECT_LE(b.x, w + 0.5f) << corner;
            EXPECT_LE(b.y, h + 0.5f) << corner;
        }
    }
    // The loop ends at 1920 x 1080. The size is set through a static call and TearDown does not
    // touch it, so it is set here for the tests that follow in the same process.
    Screen::SetSize(1280, 720);
}

TEST_F(MenuScene, TheLoadingPanelStaysSixSecondsFromItsLastOpening) {
    MenuManager* menu = Open();
    GameObject* panel = menu->loadingPanel.get();
    ASSERT_NE(panel, nullptr);
    panel->SetActive(true);
    Seconds(4);
    panel->SetActive(false);
    panel->SetActive(true);  // shown again: the countdown starts over
    // If the countdown ran on from the first opening, the panel would close 2 s into this wait, at
    // 6 s. Still open after 5 s means it started over.
    Seconds(5);
    EXPECT_TRUE(panel->activeSelf()) << "9 s after the first opening, 5 s after the second";
    // This makes 6.2 s since the second opening, just past the six seconds.
    Seconds(1.2);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(panel->GetComponent<LoadingAd>()->Loadingpercent->text, "100%");
}

TEST_F(MenuScene, ARewardedAdPaidOutRefreshesTheCurrencyShown) {
    // The facade comes from the splash and is kept across the load of the menu.
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    std::string error;
    engine_->SetBuildList(SceneLoader::ReadBuildList(error));
    ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("Splash")));
    Frames(2);
    ASSERT_TRUE(engine_->LoadSceneNow(engine_->BuildIndexOf("CarMenu")));
    Frames(2);
    // The facade made by the splash is the one the menu listens to, so both scenes have to run in
    // the same engine, and Open() is not used.
    Orvel::AdManager* ads = Orvel::AdManager::Instance();
    ASSERT_NE(ads, nullptr);
    ASSERT_NE(MenuManager::instance.get(), nullptr);
    const int32_t before = Brumo::PlayerData::Currency();
    // The label must not contain "250" beforehand, or finding the new amount later could prove
    // nothing.
    EXPECT_EQ(Label("PlayerCurrency").find("250"), std::string::npos) << Label("PlayerCurrency");
    // A watched rewarded ad: the facade's payout on the splash's object credits 250 and the menu shows it.
    ads->rewardEarned.Emit({});
    // No frame runs between the event and the two checks, so the credit and the refresh of the
    // label both have to happen while the event is being sent.
    EXPECT_EQ(Brumo::PlayerData::Currency(), before + 250);
    EXPECT_NE(Label("PlayerCurrency").find(std::to_string(before + 250)), std::string::npos) << Label("PlayerCurrency");
}
