// The race presentation on small races: panels that follow the race state, a grid that starts the race
// from its button, standings and results with more racers than rows, centre messages in their queue,
// leaving while time is stopped, the menu scene by name, markers on their racers and the playlist of one
// track that stops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/physics/Collision.h"
#include "platform/prefs/Prefs.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "presentation/RaceUI.h"
#include "race/DriftPointController.h"
#include "presentation/RacerName.h"
#include "presentation/RacerPointer.h"
#include "presentation/SoundManager.h"
#include "race/RaceEvents.h"
#include "tests/race/RaceFixture.h"
#include "vehicles/VehicleParts.h"

using Brumo::RaceManager;
using Brumo::RaceUI;
using RaceState = RaceManager::RaceState;
using nlohmann::json;

// Another reader of the pause key in the same frame (as a pause button pressed with the key would be).
class PausingDriver : public Component {
public:
    // Nothing is read from scene data, so a scene entry for this component needs only its type.
    template <class V> void Fields(V&) {}
    // Calls PauseRace by itself on the frame Escape goes down, which gives that frame two readers
    // of the key when a RaceUI is in the scene too. The manager is looked up on each press, and a
    // scene without one is left alone.
    void Update() override {
        if (Input::GetKeyDown(KeyCode::Escape))
            if (RaceManager* rm = RaceManager::instance.get()) rm->PauseRace();
    }
};
// The registered name is what lets scene JSON create the component: the Escape test adds an object
// whose component type is this string.
RL_COMPONENT(PausingDriver, "PausingDriver");

namespace racetest {

namespace {

// Name and id are the same string on purpose: the RaceUI's fields refer to objects by id, while
// TextOf and Obj look them up by name, so one string serves both.
json Label(const std::string& id) {
    return {{"name", id}, {"id", id}, {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}};
}
json Panel(const std::string& id, json children = json::array()) {
    return {{"name", id}, {"id", id}, {"components", {{{"type", "RectTransform"}}}}, {"children", children}};
}
// `count` rows of a racer list under one panel: each row a container holding its labels.
json Rows(const std::string& prefix, int count, json& refs, bool allLabels) {
    // The rows are returned as scene objects, while the matching field references are appended to
    // refs, which the caller passes in as an empty array. Both come from the same loop, so
    // reference k belongs to row k.
    json rows = json::array();
    for (int k = 0; k < count; ++k) {
        // Label names are prefix, row index and column: prefix "std" with row 0 gives "std0pos"
        // and "std0name", and "res" with row 2 gives "res2total". The tests spell these names out,
        // so a change here breaks their lookups.
        const std::string p = prefix + std::to_string(k);
        json labels = {Label(p + "pos"), Label(p + "name")};
        json ref = {{"position", p + "pos"}, {"name", p + "name"}};
        // Only the results table has the car, best lap and total columns; the standings rows keep
        // to position and name.
        if (allLabels) {
            for (const char* f : {"car", "best", "total"}) labels.push_back(Label(p + f));
            ref["vehicleName"] = p + "car";
            ref["bestLapTime"] = p + "best";
            ref["totalTime"] = p + "total";
        }
        rows.push_back(Panel(p, labels));
        refs.push_back(ref);
    }
    return rows;
}

}  // namespace

// Each test follows the same path: Field writes the racers and the track scene with a RaceUI
// canvas to disk, the test may patch the scene file, and LoadTrack then brings it to life. Changes
// to the file after LoadTrack have no effect until the next load.
class RacePresentationTest : public RaceTest {
protected:
    // A race of the player and opponents moving at the given speeds, with a RaceUI of `standings` standings
    // rows and `results` result rows; `ui` fields are merged over the RaceUI's.
    void Field(float playerSpeed, const std::vector<float>& opponents, const json& manager, int standings = 4,
               int results = 3, const json& ui = json::object()) {
        // Racers are written before the track, whose opponentCars entries refer to the opponents
        // by path. The opponents are numbered from 1, so speeds {30, 28, 26} give Opp1, Opp2 and
        // Opp3.
        WriteRacer("Player", playerSpeed, "You");
        std::vector<std::string> cars;
        for (size_t k = 0; k < opponents.size(); ++k) {
            std::string name = "Opp" + std::to_string(k + 1);
            WriteRacer(name, opponents[k]);
            cars.push_back("PlayerVehicles/" + name);
        }
        // The player counts as a racer: three opponents make totalRacers 4, and an empty list
        // makes it 1.
        json m = {{"totalRacers", static_cast<int>(opponents.size()) + 1}, {"opponentCars", cars},
                  {"_aiSpawnType", "Order"}, {"assignAiRacerNames", false}};
        // The test's own settings are copied last, so they win over the defaults above. Tests that
        // pass {} hand over a null json, over which this loop runs zero times.
        for (auto it = manager.begin(); it != manager.end(); ++it) m[it.key()] = it.value();
        WriteTrack(layout_, m);

        // Rows fills these two arrays while the panels below are built, so the RaceUI fields that
        // use them have to be put together after the panels.
        json standingRefs = json::array(), resultRefs = json::array();
        json hud = Panel("racePanel", {Label("rank"), Label("lap"), Label("countdown"), Label("info"), Label("finished"),
                                        Panel("standings", Rows("std", standings, standingRefs, false))});
        json complete = Panel("completePanel", {Panel("resultsPanel", Rows("res", results, resultRefs, true)),
                                                Label("reward"), Label("rewardVehicle"), Label("rewardTrack")});
        json fail = Panel("failPanel", {Label("failTitle"), Label("failReason")});
        // Apart from the type and the fade switch, the values here are ids of objects in the
        // canvas built below. Renaming a label or panel means changing it in both places.
        json fields = {{"type", "RaceUI"},
                       {"startingGridPanel", "gridPanel"},
                       {"racePanel", "racePanel"},
                       {"pausePanel", "pausePanel"},
                       {"failRacePanel", "failPanel"},
                       {"failTitle", "failTitle"},
                       {"failReason", "failReason"},
                       {"raceCompletePanel", "completePanel"},
                       {"raceResultsPanel", "resultsPanel"},
                       {"replayPanel", "replayPanel"},
                       {"raceResults", resultRefs},
                       {"rewardTexts", {{"rewardCurrency", "reward"}, {"rewardVehicle", "rewardVehicle"}, {"rewardTrack", "rewardTrack"}}},
                       {"racingUI",
                        {{"rank", "rank"}, {"lap", "lap"}, {"countdown", "countdown"}, {"raceInfo", "info"},
                         {"finishedText", "finished"}, {"inRaceStandings", standingRefs}}},
                       {"fadeOnStart", false}};
        // The merge is one level deep: a key given by the test replaces the whole default value. A
        // test that passes racingUI with only the countdown and its colours therefore drops the
        // rank, lap, info and standings references.
        for (auto it = ui.begin(); it != ui.end(); ++it) fields[it.key()] = it.value();
        // The Canvas comes first in the component list and the RaceUI second. The keep-out test
        // relies on that order when it sets the scale mode through components[0].
        json canvas = {{"name", "RaceUI"},
                       {"id", "raceUI"},
                       {"components", {{{"type", "Canvas"}}, fields}},
                       {"children", {hud, Panel("gridPanel"), Panel("pausePanel"), fail, complete, Panel("replayPanel")}}};
        // The scene is read back from disk, extended and written again, so WriteTrack has to run
        // first. Tests that need more objects repeat the same read, patch and write between Field
        // and LoadTrack.
        json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
        scene["objects"].push_back(canvas);
        Write("scenes/Track.json", scene.dump(1));
    }
    // Dereferences the current instance without a check, so it may be used only once a scene with
    // a RaceUI is loaded. Fetching it anew on each call keeps the tests from holding on to the
    // RaceUI of a scene that has been replaced.
    RaceUI& ui() { return *RaceUI::instance; }
    GameObject* Obj(const std::string& name) { return GameObject::Find(name); }
    std::string TextOf(const std::string& name) {
        GameObject* go = GameObject::Find(name);
        Text* t = go ? go->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // The six panels in the order of RaceUI::Panels.
    std::vector<bool> PanelsShown() {
        // A panel reference that is not set counts as hidden. The test reads each panel's own
        // active flag, not that of its parents. The result is in the order grid, race, pause,
        // fail, complete, replay, which the literal lists in the pause test depend on.
        std::vector<bool> out;
        for (RaceUI* u = RaceUI::instance.get(); GameObject* p : {u->startingGridPanel.get(), u->racePanel.get(), u->pausePanel.get(),
                                                                  u->failRacePanel.get(), u->raceCompletePanel.get(), u->replayPanel.get()})
            out.push_back(p && p->activeSelf());
        return out;
    }
};

TEST_F(RacePresentationTest, ThePanelsFollowEveryRaceState) {
    // Without showStartingGrid the manager does not wait for a button, so right after loading the
    // panels are already those of the Racing state.
    Field(30, {30}, {});
    LoadTrack();
    ASSERT_NE(RaceUI::instance.get(), nullptr);
    using P = RaceUI::Panels;
    // Lists the expected flags in the same order as PanelsShown, so that the two vectors can be
    // compared directly.
    auto flags = [](const P& p) { return std::vector<bool>{p.startingGrid, p.race, p.pause, p.fail, p.complete, p.replay}; };
    EXPECT_EQ(PanelsShown(), flags(RaceUI::PanelsFor(RaceState::Racing)));  // the countdown began at once
    for (RaceState s : {RaceState::Paused, RaceState::KnockedOut, RaceState::Complete, RaceState::Replay,
                        RaceState::StartingGrid, RaceState::Racing}) {
        // The panels are read straight after the switch with no frame in between, so they have to
        // change within the call itself.
        rm().SwitchRaceState(s);
        const std::vector<bool> panels = PanelsShown();
        EXPECT_EQ(panels, flags(RaceUI::PanelsFor(s))) << static_cast<int>(s);
        // Comparing with PanelsFor alone would accept a table that shows two panels at once or
        // none; the count pins it to exactly one for each state in the list.
        const int shown = static_cast<int>(std::count(panels.begin(), panels.end(), true));
        EXPECT_EQ(shown, 1);
    }
}

TEST_F(RacePresentationTest, ACircuitShowsPositionLapCountdownAndTheResultsTable) {
    // Four racers, four standings rows, three result rows: the fourth finisher has no row and nothing fails.
    Field(34, {30, 28, 26}, {{"totalLaps", 1}}, 4, 3);
    LoadTrack();
    // Keeps only the changes of the text, one entry per new word, so 420 frames shrink to a short
    // sequence. The empty string at each end shows that the label starts blank and is cleared
    // again after "GO!".
    std::vector<std::string> countdown;
    for (int f = 0; f < 7 * 60; ++f) {
        Frames(1);
        const std::string t = TextOf("countdown");
        if (countdown.empty() || countdown.back() != t) countdown.push_back(t);
    }
    EXPECT_EQ(countdown, (std::vector<std::string>{"", "3", "2", "1", "GO!", ""}));
    EXPECT_EQ(TextOf("lap"), "Lap 1/1");
    // The player's place at this moment is not fixed by the test, so only the "Pos " at the start
    // and the "/4" for four racers at the end are checked.
    EXPECT_EQ(TextOf("rank").rfind("Pos ", 0), 0u);
    EXPECT_EQ(TextOf("rank").substr(TextOf("rank").size() - 2), "/4");
    // With as many standings rows as racers, each of the four rows must have a name in it.
    for (int k = 0; k < 4; ++k) EXPECT_NE(TextOf("std" + std::to_string(k) + "name"), "") << k;
    EXPECT_EQ(TextOf("std0pos"), "1");  // the ladder's numbers stay; the names move
    EXPECT_EQ(TextOf("std3pos"), "4");

    RunRace();
    Frames(5);
    ASSERT_EQ(rm()._raceState, RaceState::Complete);
    // At speed 34 against 30, 28 and 26 the player is expected to win, so the first result row
    // carries the display name "You".
    EXPECT_EQ(TextOf("res0name"), "You");
    EXPECT_EQ(TextOf("res0pos"), "1");
    EXPECT_EQ(TextOf("res0total"), Player()->totalRaceTime);
    // The last row there is must hold something other than the placeholder for a racer still on
    // the track.
    EXPECT_NE(TextOf("res2total"), "Running...");
    EXPECT_EQ(TextOf("reward").find("You won : "), std::string::npos);  // the fixture pays no rewards
    // The end-of-race word was written on the HUD, which the results panel has now replaced.
    EXPECT_EQ(ui().racingUI.finishedText->text, "RACE COMPLETED");
    // The text above is read through the RaceUI's own reference, so that check does not depend on
    // the race panel being shown.
    EXPECT_FALSE(ui().racePanel->activeSelf());
}

TEST_F(RacePresentationTest, MoreRacersThanRowsFillOnlyTheRowsThereAre) {
    // Seven opponents and the player make eight racers for three standings rows and two result
    // rows, so places 4 to 8 have no standings row and places 3 to 8 no result row.
    Field(30, {29, 28, 27, 26, 25, 24, 23}, {{"totalLaps", 1}}, 3, 2);
    LoadTrack();
    // Eight seconds at 60 frames a second is longer than the whole countdown, so the standings are
    // read with the race under way.
    Frames(8 * 60);
    ASSERT_TRUE(rm().raceStarted());
    for (int k = 0; k < 3; ++k) EXPECT_NE(TextOf("std" + std::to_string(k) + "name"), "");
    RunRace();
    Frames(5);
    EXPECT_EQ(TextOf("res0pos"), "1");
    EXPECT_EQ(TextOf("res1pos"), "2");
}

TEST_F(RacePresentationTest, AStartingGridWaitsForItsStartButton) {
    Field(30, {30, 30}, {{"showStartingGrid", true}}, 4, 3,
          {{"startingGrid", {{{"position", "g0pos"}, {"name", "g0name"}}}}});
    // The grid's row labels go into the grid panel.
    json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
    // Field creates the grid panel empty, and the startingGrid row refers to these two ids, so the
    // labels must be in the file before the scene is loaded.
    for (auto& o : scene["objects"])
        if (o["name"] == "RaceUI")
            for (auto& c : o["children"])
                if (c["id"] == "gridPanel") c["children"] = {Label("g0pos"), Label("g0name")};
    Write("scenes/Track.json", scene.dump(1));
    LoadTrack();
    ASSERT_NE(RaceManager::instance.get(), nullptr);
    ASSERT_NE(RaceUI::instance.get(), nullptr);
    // This is the same wait as the one after the button call further down, where it is enough to
    // start the race. Still being on the grid here shows that no countdown ran by itself.
    Frames(6 * 60);
    EXPECT_EQ(rm()._raceState, RaceState::StartingGrid);
    ASSERT_NE(Obj("gridPanel"), nullptr);
    EXPECT_FALSE(rm().raceStarted());
    EXPECT_TRUE(Obj("gridPanel")->activeSelf());
    EXPECT_EQ(TextOf("g0pos"), "1");  // one row for three racers: the rest are left out
    EXPECT_NE(TextOf("g0name"), "");

    // The start button's call, by name as the scene data makes it.
    const Method* start = Registry::Find("RaceUI")->FindMethod("StartCountDown");
    // The method is found by its registered name, so a rename that forgets the scene data shows up
    // as a null here. The assertion has to stop the test, because the pointer is dereferenced
    // next.
    ASSERT_NE(start, nullptr);
    (*start)(ui(), CallArg{0.5f});
    (*start)(ui(), CallArg{0.5f});  // a second press does not start a second countdown
    // No frame has run since the calls, so the panel must be hidden by the call itself and not
    // after the delay that is passed to it.
    EXPECT_FALSE(ui().startingGridPanel->activeSelf());
    Frames(6 * 60);
    EXPECT_TRUE(rm().raceStarted());
}

// The results' unlock lines show what this race unlocked, and nothing the player had before.
TEST_F(RacePresentationTest, TheResultsNameTheUnlocksTheRaceJustGranted) {
    // Each case is a full race that the player wins; the cases differ in what the reward table
    // grants, what was stored beforehand and which two lines the results must show.
    struct Case {
        const char* what;
        const char* vehicleUnlock;  // the winner's row of the reward table
        const char* trackUnlock;
        bool hadRocket;
        int careerAt;  // the stored career progress ("levelLocking")
        const char* vehicleLine;
        const char* trackLine;
    } cases[] = {
        {"a win on the career's newest track: the table's vehicle and the career's next track", "RocketUnlocked", "",
         false, 0, "You Unlocked : Rocket", "You Unlocked : Track 2"},
        {"the table's track takes the line over the career's", "", "CanyonUnlocked", false, 0, "",
         "You Unlocked : Canyon"},
        {"a vehicle the player had and an older track replayed: no unlock lines", "RocketUnlocked", "", true, 3, "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored values outlast a scene load, so an unlock granted by one case would count as
        // already owned in the next. They are cleared first and only then set to the case's
        // starting point.
        Prefs::DeleteAll();
        if (c.hadRocket) Prefs::SetInt("RocketUnlocked", 1);
        // The stored progress decides whether the win moves the career on: at 0 this track is the
        // newest and the win announces "Track 2", while at 3 it is an old one and no career line
        // appears.
        Prefs::SetInt("levelLocking", c.careerAt);
        // The table has a single row, for first place. The player's 34 against the one opponent's
        // 30 makes that row the player's.
        const json table = {{{"currency", 700}, {"vehicleUnlock", c.vehicleUnlock}, {"trackUnlock", c.trackUnlock}}};
        Field(34, {30}, {{"totalLaps", 1}, {"raceRewards", table}});
        LoadTrack();
        // The two handlers capture this list by reference, so it is declared before the
        // subscriptions and, by reverse destruction order, outlives both. They subscribe after
        // LoadTrack because the manager comes from the loaded scene.
        std::vector<std::string> order;
        Subscription a = rm().events().unlocked.Subscribe(&ui(), [&](const Brumo::UnlocksGranted&) { order.push_back("unlocked"); });
        Subscription b = rm().events().completed.Subscribe(&ui(), [&](const Brumo::RaceCompleted&) { order.push_back("completed"); });
        RunRace();
        Frames(5);
        ASSERT_EQ(rm()._raceState, RaceState::Complete);
        EXPECT_EQ(TextOf("rewardVehicle"), c.vehicleLine);
        EXPECT_EQ(TextOf("rewardTrack"), c.trackLine);
        EXPECT_EQ(TextOf("reward").rfind("You won : ", 0), 0u) << "the currency line is there as before";
        // The first character of a C string is zero when it is empty, so this asks whether either
        // line is expected. If so, the unlock event must come before completion; otherwise
        // completion must come alone.
        if (*c.vehicleLine || *c.trackLine) EXPECT_EQ(order, (std::vector<std::string>{"unlocked", "completed"}));
        else EXPECT_EQ(order, (std::vector<std::string>{"completed"})) << "nothing unlocked, nothing announced";
    }
}

// The ending is cut only when something is left in front of it: "CometUnlocked" becomes "Comet",
// but "Unlocked" stays whole. The word at the start of a key, as in "UnlockedComet", does not
// count.
TEST(UnlockName, TheKeyWithoutItsUnlockedEnding) {
    EXPECT_EQ(RaceManager::UnlockName("CometUnlocked"), "Comet");
    EXPECT_EQ(RaceManager::UnlockName("Unlocked"), "Unlocked") << "nothing would be left";
    EXPECT_EQ(RaceManager::UnlockName("Comet"), "Comet");
    EXPECT_EQ(RaceManager::UnlockName("UnlockedComet"), "UnlockedComet");
    EXPECT_EQ(RaceManager::UnlockName(""), "");
}

TEST_F(RacePresentationTest, CentreMessagesQueueAndShowNewestFirst) {
    Field(30, {30}, {});
    LoadTrack();
    std::vector<std::string> seen;
    // The first message goes up at once and the other three wait behind it. Of those waiting the
    // latest is taken first, so "a", "b", "c" come out as c, b, a.
    rm().ShowRaceInfo("first", 1.0f);
    rm().ShowRaceInfo("a", 1.0f);
    rm().ShowRaceInfo("b", 1.0f);
    rm().ShowRaceInfo("c", 1.0f);
    // Twelve seconds leave ample room for four messages of one second each, with any blank time
    // between them.
    for (int f = 0; f < 12 * 60; ++f) {
        Frames(1);
        const std::string t = TextOf("info");
        // Blank frames and repeats of the same word are skipped, which leaves the order of the
        // messages without tying the test to their exact timing.
        if (!t.empty() && (seen.empty() || seen.back() != t)) seen.push_back(t);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "c", "b", "a"}));
    // Besides the label going quiet, the queue itself must be used up, so no message is left to
    // appear later.
    EXPECT_TRUE(ui().raceInfos.empty());
}

TEST_F(RacePresentationTest, LeavingWhileTimeIsStoppedRunsTimeFirstAndReachesTheMenu) {
    // Build index 1 is the menu, as in the game; a wrong name for it still gets there, with an error line.
    Write("scenes/CarMenu.json", R"({"objects": [{"name": "MenuMarker"}]})");
    // The order matters: Track gets index 0, which the end of each case loads again, and CarMenu
    // gets index 1, the one used when the menu's name is not found.
    engine_->SetBuildList({"Track", "CarMenu"});
    struct Case { std::string menuScene; bool errorLine; bool paused; };
    // The three cases are a right name with time stopped by hand, a wrong name that must log an
    // error and still arrive, and a right name from the real pause state.
    for (const Case& c : {Case{"CarMenu", false, false}, Case{"Menu", true, false}, Case{"CarMenu", false, true}}) {
        SCOPED_TRACE(c.menuScene + (c.paused ? " paused" : " replay stopped"));
        Field(30, {30}, {}, 4, 3, {{"menuScene", c.menuScene}, {"screenFade", "fade"}});
        json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
        // The screenFade field given to Field refers to the id "fade", so the image is added to
        // the RaceUI's children before loading. It starts inactive and fully transparent.
        for (auto& o : scene["objects"])
            if (o["name"] == "RaceUI")
                o["children"].push_back({{"name", "fade"}, {"id", "fade"}, {"active", false},
                                         {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}, {"color", {0, 0, 0, 0}}}}}});
        Write("scenes/Track.json", scene.dump(1));
        LoadTrack();
        Frames(8 * 60);
        if (c.paused) rm().PauseRace();
        else Time::SetTimeScale(0);  // a paused replay stops time without the pause panel
        // The capture begins just before Exit, after loading and eight seconds of racing, so that
        // an error line found in it belongs to leaving the race.
        LogCapture log;
        ui().Exit();
        // Checked before any frame has run: time must be moving again as soon as Exit returns, not
        // at some point on the way to the menu.
        EXPECT_FLOAT_EQ(Time::timeScale(), 1);
        // Waits at most 90 frames, a second and a half, and stops as soon as the menu is the
        // active scene, so the test does not depend on the exact length of the fade.
        for (int f = 0; f < 90 && engine_->activeScene().name != "CarMenu"; ++f) Frames(1);
        EXPECT_EQ(engine_->activeScene().name, "CarMenu");
        EXPECT_EQ(log.Contains(LogLevel::Error, "not in the build list"), c.errorLine);
        // Goes back to the track scene by its index, so that the next case does not begin from the
        // menu.
        ASSERT_TRUE(engine_->LoadSceneNow(0));
    }
}

TEST_F(RacePresentationTest, MarkersTakeTheirOwnRacers) {
    // The height of 25 set here is the offset that the position check below expects above each
    // racer.
    Write("templates/Race/Pointer.json", R"({"name": "Pointer", "components": [{"type": "RacerPointer", "height": 25}]})");
    Write("templates/Race/Name.json", R"({"name": "Name", "components": [{"type": "RacerName"}], "children": [{"name": "Line"}]})");
    // The player and the opponents have separate pointer fields but share one template here, so
    // one search by type finds all of the pointers.
    Field(30, {30, 30, 30}, {{"playerPointer", "Race/Pointer"}, {"opponentPointer", "Race/Pointer"}, {"racerName", "Race/Name"}});
    LoadTrack();
    Frames(2);
    std::vector<GameObject*> targets;
    for (Brumo::RacerPointer* p : FindObjectsOfType<Brumo::RacerPointer>()) {
        ASSERT_NE(p->target.get(), nullptr);
        targets.push_back(p->target.get());
        const Vec3 at = p->target->transform()->position();
        EXPECT_NEAR(p->transform()->position().x, at.x, 1e-3f);
        EXPECT_NEAR(p->transform()->position().z, at.z, 1e-3f);
        // The pointer sits over its racer: same x and z, and y raised by the template's height, so
        // a racer at y 0 has its pointer at 25.
        EXPECT_NEAR(p->transform()->position().y, at.y + 25, 1e-3f);
    }
    EXPECT_EQ(targets.size(), 4u);
    // std::unique only finds equal neighbours, so the targets are sorted first. It returns the end
    // of the range exactly when no racer occurs twice.
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(std::unique(targets.begin(), targets.end()), targets.end());  // one pointer per racer
    std::vector<Brumo::RacerName*> names = FindObjectsOfType<Brumo::RacerName>();
    // Four racers but three name tags: the player has a pointer and no tag, which the tag check in
    // the loop confirms.
    EXPECT_EQ(names.size(), 3u);
    for (Brumo::RacerName* n : names) {
        ASSERT_NE(n->target.get(), nullptr);
        EXPECT_FALSE(n->target->CompareTag("Player"));
        EXPECT_EQ(n->transform()->parent(), n->target->transform());  // it rides on its racer
    }
}

TEST_F(RacePresentationTest, AOneTrackRandomPlaylistThatStopsPlaysThatTrackAgain) {
    // A short silent clip: 0.1 s of 16-bit mono.
    {
        std::filesystem::create_directories(root_ / "sounds");
        // The stream lives in this inner block and is closed at its end, so the file is complete
        // on disk before the scene that plays it is loaded.
        std::ofstream f(root_ / "sounds" / "only.wav", std::ios::binary);
        const uint32_t rate = 22050, samples = 2205, bytes = samples * 2;
        // Writes the number in the machine's own byte order, which is the order WAV needs only on
        // a little-endian machine.
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        // The RIFF size is what follows its first eight bytes: 36 bytes of header plus the
        // samples. For 2205 samples of two bytes that is 36 + 4410 = 4446.
        f.write("RIFF", 4); u32(36 + bytes); f.write("WAVEfmt ", 8); u32(16); u16(1); u16(1); u32(rate); u32(rate * 2);
        u16(2); u16(16); f.write("data", 4); u32(bytes);
        for (uint32_t k = 0; k < samples; ++k) u16(0);
    }
    Field(30, {30}, {});
    json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
    scene["objects"].push_back({{"name", "Sound"},
                                {"components", {{{"type", "AudioSource"}, {"playOnAwake", false}},
                                                {{"type", "SoundManager"}, {"playMode", "Random"}, {"musicSeed", 3},
                                                 {"backgroundMusic", {"only"}}}}}});
    Write("scenes/Track.json", scene.dump(1));
    LoadTrack();
    Brumo::SoundManager* sm = Brumo::SoundManager::instance.get();
    ASSERT_NE(sm, nullptr);
    ASSERT_NE(sm->bgmAudio.get(), nullptr);
    // The music source loops, so in normal play it would not end by itself; the test has to stop
    // it to reach the step that picks the next track.
    EXPECT_TRUE(sm->bgmAudio->loop);
    EXPECT_TRUE(sm->bgmAudio->isPlaying());
    sm->bgmAudio->Stop();
    // A single frame must be enough for the manager to notice the silence and start playing again.
    Frames(1);
    EXPECT_TRUE(sm->bgmAudio->isPlaying());
    // With one clip the only valid index is 0, before and after the restart, so choosing the next
    // track must not insist on one that differs from the last.
    EXPECT_EQ(sm->lastIndex, 0);
}

// A vehicle's impact sounds through the scene's sound manager, at each contact point and at a volume that
// follows the speed; a gentle touch is silent, and so is a scene without a sound manager.
TEST_F(RacePresentationTest, CrashesSoundThroughTheSoundManagerOnly) {
    {
        std::filesystem::create_directories(root_ / "sounds");
        std::ofstream f(root_ / "sounds" / "bang.wav", std::ios::binary);
        const uint32_t rate = 22050, samples = 22050, bytes = samples * 2;
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF", 4); u32(36 + bytes); f.write("WAVEfmt ", 8); u32(16); u16(1); u16(1); u32(rate); u32(rate * 2);
        u16(2); u16(16); f.write("data", 4); u32(bytes);
        for (uint32_t k = 0; k < samples; ++k) u16(0);
    }
    Collision hit;
    // An impact of 12 m/s is well above the limit of 5 m/s, so sound is expected from it wherever
    // a sound manager exists.
    hit.relativeVelocity = {0, 0, 12};
    // Two contacts at different points let the test tell one sound per contact from one sound per
    // collision.
    hit.contacts.resize(2);
    hit.contacts[0].point = {1, 0, 2};
    hit.contacts[1].point = {-3, 0, 4};
    // Collects the sounds by the name of the object that plays them, which keeps the sound
    // manager's own AudioSource out of the count.
    auto oneShots = [] {
        std::vector<AudioSource*> out;
        for (AudioSource* a : FindObjectsOfType<AudioSource>())
            if (a->gameObject()->name == "One shot audio") out.push_back(a);
        return out;
    };

    Field(30, {30}, {});
    LoadTrack();
    // The track that Field writes has no sound manager; this guards the silent half of the test,
    // which would prove nothing if one were present.
    ASSERT_EQ(Brumo::SoundManager::instance.get(), nullptr);
    Brumo::VehicleParts::CrashSound(hit, {"bang"}, 60);
    EXPECT_TRUE(oneShots().empty()) << "no sound manager, no crash sound";

    json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
    scene["objects"].push_back({{"name", "Sound"},
                                {"components", {{{"type", "AudioSource"}, {"playOnAwake", false}},
                                                {{"type", "SoundManager"}}}}});
    Write("scenes/Track.json", scene.dump(1));
    LoadTrack();
    ASSERT_NE(Brumo::SoundManager::instance.get(), nullptr);
    Brumo::VehicleParts::CrashSound(hit, {"bang"}, 60);
    std::vector<AudioSource*> heard = oneShots();
    ASSERT_EQ(heard.size(), 2u) << "one at each contact point";
    for (AudioSource* a : heard) {
        // The volume comes from the speed argument, not from the impact velocity of 12: a speed of
        // 60 gives (60 - 5) / 95, about 0.58.
        EXPECT_NEAR(a->volume(), (60.0f - 5.0f) / 95.0f, 1e-5f);
        EXPECT_FLOAT_EQ(a->minDistance, 1.0f);
    }
    const Vec3 p0 = heard[0]->transform()->position(), p1 = heard[1]->transform()->position();
    // The search gives no promise about the order of what it finds, so the two positions are
    // accepted either way round.
    EXPECT_TRUE((p0 == Vec3{1, 0, 2} && p1 == Vec3{-3, 0, 4}) || (p1 == Vec3{1, 0, 2} && p0 == Vec3{-3, 0, 4}));
    // Both sounds are removed and a frame is run before the gentle impact, because the check for
    // silence counts every one-shot object still in the scene.
    for (AudioSource* a : heard) Engine::current()->Destroy(a->gameObject());
    Frames(1);

    // Just under the limit, with the same contacts, clip and speed argument as the loud impact, so
    // only the impact velocity can make the difference.
    hit.relativeVelocity = {0, 0, 4.9f};
    Brumo::VehicleParts::CrashSound(hit, {"bang"}, 60);
    EXPECT_TRUE(oneShots().empty()) << "below 5 m/s an impact is silent";
}

// Escape and a controller's start button pause the race and, pressed again, go back to it: once per
// press, from the pause panel too, and without undoing a toggle made elsewhere in the same frame.
TEST_F(RacePresentationTest, EscapeAndTheStartButtonTogglePauseOncePerPress) {
    struct Case {
        const char* what;
        bool controller;
        bool driverReadsEscape;
    } cases[] = {{"Escape", false, false}, {"Start", true, false}, {"Escape, toggled elsewhere in the same frame", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field(30, {30}, {});
        // In this case two components see the same Escape press. If both toggled, one press would
        // pause and resume at once, and the Paused check after it would fail.
        if (c.driverReadsEscape) {
            json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
            scene["objects"].push_back({{"name", "Driver"}, {"components", {{{"type", "PausingDriver"}}}}});
            Write("scenes/Track.json", scene.dump(1));
        }
        LoadTrack();
        // The named buttons ("Start") are the game's own.
        std::filesystem::create_directories(root_ / "input");
        // The loop comes through here three times, so the copy has to overwrite; without that
        // option it would fail from the second case on. It must be in place before the bindings
        // are loaded.
        std::filesystem::copy_file(std::filesystem::path(RAMPLINE_ASSETS) / "input" / "axes.json", root_ / "input" / "axes.json",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(InputSystem::Get()->LoadBindings());
        Frames(8 * 60);  // past "GO!"
        ASSERT_EQ(rm()._raceState, RaceState::Racing);
        // The game clock just before the press, kept so that the check below can tell how much
        // game time passed during the pause.
        const double before = engine_->time();
        // One complete press, two frames long for either device. The controller button is held for
        // a frame and then let go, since a button still held could not give the second press a new
        // edge.
        auto press = [&] {
            if (c.controller) {
                Input::Script().SetControllerButton(7, true);
                Frames(1);
                Input::Script().SetControllerButton(7, false);
                Frames(1);
            } else {
                Input::Script().TapKey(KeyCode::Escape);
                Frames(2);
            }
        };
        if (c.controller) Input::Script().ConnectController();
        press();
        EXPECT_EQ(rm()._raceState, RaceState::Paused);
        EXPECT_EQ(Time::timeScale(), 0);
        EXPECT_EQ(PanelsShown(), (std::vector<bool>{false, false, true, false, false, false}));
        Frames(30);  // the press is over: it stays paused, the game clock stopped
        EXPECT_EQ(rm()._raceState, RaceState::Paused);
        // The window runs from no time to two frames, about 0.033 s, after the stored value, which
        // allows for the frame in which the press is read. A clock still running through the 30
        // frames would be half a second ahead.
        EXPECT_NEAR(engine_->time(), before + 1.0 / 60.0, 1.0 / 60.0 + 1e-6);
        press();
        EXPECT_EQ(rm()._raceState, RaceState::Racing);
        EXPECT_EQ(Time::timeScale(), 1);
        EXPECT_EQ(PanelsShown(), (std::vector<bool>{false, true, false, false, false, false}));
        // Clears the scripted input so that neither the controller nor a key carries over, then
        // loads the track again for the next case.
        Input::Script().Reset();
        ASSERT_TRUE(engine_->LoadSceneNow(0));
    }
}

// The pause key is not a way to skip the grid: on the starting grid it does nothing, and the countdown
// word grows in and settles to its laid-out size.
TEST_F(RacePresentationTest, EscapeOnTheStartingGridDoesNothing) {
    Field(30, {30}, {{"showStartingGrid", true}});
    LoadTrack();
    Frames(2);
    ASSERT_EQ(rm()._raceState, RaceState::StartingGrid);
    Input::Script().TapKey(KeyCode::Escape);
    Frames(3);
    // The race must still be on the grid, with time running: a pause here would show as the Paused
    // state or as a time scale of 0.
    EXPECT_EQ(rm()._raceState, RaceState::StartingGrid);
    EXPECT_EQ(Time::timeScale(), 1);
}

// The numbers in the countdown colour, "GO!" in its own.
TEST_F(RacePresentationTest, TheCountdownNumbersAndGoHaveTheirColours) {
    // The colours are pure red for the numbers and pure blue for "GO!", so one channel of each
    // tells them apart. This racingUI replaces the default one entirely, which is why the
    // countdown reference is given again.
    Field(30, {30}, {}, 4, 3, {{"racingUI", {{"countdown", "countdown"}, {"countdownColor", {1, 0, 0, 1}}, {"goColor", {0, 0, 1, 1}}}}});
    LoadTrack();
    std::map<std::string, Color> seen;
    for (int f = 0; f < 8 * 60; ++f) {
        Frames(1);
        Text* t = Obj("countdown")->GetComponent<Text>();
        // Keeps the last colour each word was shown in; blank frames are skipped so that they do
        // not add an entry.
        if (!t->text.empty()) seen[t->text] = t->color;
    }
    // Exactly "3", "2", "1" and "GO!" are expected. The size has to be settled first, because
    // operator[] in the checks below would quietly add an entry for a word that never appeared.
    ASSERT_EQ(seen.size(), 4u);
    for (const char* n : {"3", "2", "1"}) {
        EXPECT_EQ(seen[n].r, 1) << n;
        EXPECT_EQ(seen[n].b, 0) << n;
    }
    EXPECT_EQ(seen["GO!"].r, 0);
    EXPECT_EQ(seen["GO!"].b, 1);
}

// Name tags are left out where they would fall on a HUD panel that is shown; a hidden panel keeps
// nothing out, and a tag's box counts, not only its centre.
TEST_F(RacePresentationTest, OnlyShownKeepOutPanelsCoverTheScreen) {
    // With anchors and pivot at the lower left, the position is the box's lower left corner. A box
    // at (10, 10) of size 100 by 50 thus covers x from 10 to 110 and y from 10 to 60.
    auto box = [](const std::string& id, float x, float y, bool active) {
        json o = {{"name", id},
                  {"id", id},
                  {"components",
                   {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {0, 0}}, {"pivot", {0, 0}},
                     {"anchoredPosition", {x, y}}, {"sizeDelta", {100, 50}}}}}};
        if (!active) o["active"] = false;
        return o;
    };
    Field(30, {30}, {}, 4, 3, {{"keepOut", {"boxShown", "boxHidden"}}});
    json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
    for (json& o : scene["objects"])
        if (o["name"] == "RaceUI") {
            // One canvas unit becomes one pixel, so the box sizes can be compared directly with
            // the screen coordinates in the cases.
            o["components"][0]["scaleMode"] = "ConstantPixelSize";
            o["children"].push_back(box("boxShown", 10, 10, true));
            o["children"].push_back(box("boxHidden", 500, 500, false));
        }
    Write("scenes/Track.json", scene.dump(1));
    Screen::SetSize(1280, 720);
    EventSystem::Get();
    LoadTrack();
    Frames(2);
    // Each tag is a centre and half its size. Centre x 200 with half width 95 starts at 105,
    // inside the box's right edge at 110. Centre y 100 with half height 45 reaches down to 55,
    // under the top at 60, while half height 10 stops at 90 and is clear.
    struct Case {
        Vec2 centre, half;
        bool covered;
    } cases[] = {
        {{60, 35}, {1, 1}, true},       // inside
        {{200, 35}, {1, 1}, false},     // right of it
        {{200, 35}, {95, 1}, true},     // a wide tag reaches into it
        {{60, 100}, {10, 10}, false},   // above it, just clear (its top is at 60)
        {{60, 100}, {10, 45}, true},
        {{60, 2}, {10, 10}, true},      // below its bottom (at 10), reaching up into it
        {{60, -5}, {10, 10}, false},    // below it, clear
        {{550, 525}, {1, 1}, false},    // the hidden panel keeps nothing out
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui().CoversScreenBox(c.centre, c.half), c.covered) << c.centre.x << "," << c.centre.y;
    // Swaps which of the two boxes is shown and expects the answers to swap too, so the test of
    // visibility must follow the present state and not the one at loading. Entry 1 of keepOut is
    // boxHidden, by the order of the field above.
    Obj("boxShown")->SetActive(false);
    ui().keepOut[1]->SetActive(true);
    Frames(1);
    EXPECT_FALSE(ui().CoversScreenBox({60, 35}, {1, 1}));
    EXPECT_TRUE(ui().CoversScreenBox({550, 525}, {1, 1}));
}

// The speedometer reads in the vehicle's own unit, and a broken reading shows 0, never a wild number.
TEST(SpeedReadout, InTheVehiclesOwnUnit) {
    using U = Vehicle::SpeedUnit;
    // 100 km/h is about 62.1 mph and shows as 62, and 160.9344 km/h is 100 mph. Negative, NaN and
    // infinite readings give 0 but keep the unit's label.
    struct Case {
        float kmh;
        U unit;
        int value;
        const char* label;
    } cases[] = {
        {100, U::KPH, 100, "KPH"}, {100, U::MPH, 62, "MPH"}, {0.4f, U::KPH, 0, "KPH"},
        {160.9344f, U::MPH, 100, "MPH"}, {-5, U::KPH, 0, "KPH"}, {std::nanf(""), U::MPH, 0, "MPH"},
        {INFINITY, U::KPH, 0, "KPH"},
    };
    for (const Case& c : cases) {
        const RaceUI::SpeedReadout r = RaceUI::SpeedFor(c.kmh, c.unit);
        EXPECT_EQ(r.value, c.value) << c.kmh;
        EXPECT_EQ(r.unit, c.label) << c.kmh;
    }
}

TEST(CountdownWord, ArrivesLargeAndSettlesWithinAQuarterSecond) {
    EXPECT_FLOAT_EQ(RaceUI::CountdownScale(0), 1.45f);
    // Starts from the value at time 0, so the first sample in the loop must already be smaller
    // than the opening 1.45.
    float last = RaceUI::CountdownScale(0);
    for (float t = 0.05f; t < 0.25f; t += 0.05f) {
        const float k = RaceUI::CountdownScale(t);
        EXPECT_LT(k, last) << t;  // shrinking all the way
        EXPECT_GT(k, 1.0f) << t;
        last = k;
    }
    EXPECT_FLOAT_EQ(RaceUI::CountdownScale(0.25f), 1.0f);
    EXPECT_FLOAT_EQ(RaceUI::CountdownScale(3.0f), 1.0f);
    // Times outside the animation, before its start or not a number, give the laid-out size
    // instead of a wild scale.
    EXPECT_FLOAT_EQ(RaceUI::CountdownScale(-1.0f), 1.0f);
    EXPECT_FLOAT_EQ(RaceUI::CountdownScale(std::nanf("")), 1.0f);
}

}  // namespace racetest

namespace racetest {

TEST_F(RacePresentationTest, ADriftRaceShowsItsPointsStatusAndEarnedMedal) {
    // No opponents, so the player races alone, and the three medal limits are 6000, 3000 and 1000
    // points. The drift fields refer to ids that Field does not create; the loop below adds those
    // objects before the scene is loaded.
    Field(30, {}, {{"_raceType", "Drift"}, {"totalLaps", 1}, {"goldDriftPoints", 6000}, {"silverDriftPoints", 3000},
                   {"bronzeDriftPoints", 1000}},
          1, 1,
          {{"driftUI", {{"driftPanel", "driftPanel"}, {"totalDriftPoints", "dTotal"}, {"currentDriftPoints", "dCurrent"},
                        {"driftMultiplier", "dMult"}, {"driftStatus", "dStatus"}, {"goldPoints", "dGold"}}},
           {"driftResultsPanel", "driftResultsPanel"},
           {"driftResults", {{"totalPoints", "rTotal"}, {"bestDrift", "rBest"}, {"longestDrift", "rLongest"},
                             {"gold", "medalGold"}, {"silver", "medalSilver"}, {"bronze", "medalBronze"}}}});
    json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
    for (json& o : scene["objects"])
        if (o["name"] == "RaceUI") {
            o["children"].push_back(Panel("driftPanel", {Label("dTotal"), Label("dCurrent"), Label("dMult"), Label("dStatus"),
                                                         Label("dGold")}));
            o["children"].push_back(Panel("driftResultsPanel", {Label("rTotal"), Label("rBest"), Label("rLongest"),
                                                                Panel("medalGold"), Panel("medalSilver"), Panel("medalBronze")}));
        }
    Write("scenes/Track.json", scene.dump(1));
    LoadTrack();
    // The medal limit is on the HUD as soon as the scene is loaded, before a frame has run, with a
    // comma between the thousands.
    EXPECT_EQ(TextOf("dGold"), "6,000");
    // Waits for the start but gives up after ten seconds, so a countdown that never ends fails the
    // assertion below instead of hanging the test.
    for (int k = 0; k < 60 * 10 && !rm().raceStarted(); ++k) Frames(1);
    ASSERT_TRUE(rm().raceStarted());
    auto* d = Player()->GetComponent<Brumo::DriftPointController>();
    ASSERT_NE(d, nullptr);
    // Feeds the scoring directly with sixtieth-of-a-second steps and runs no engine frames, so the
    // drift does not depend on how the car really moves. Adding 0.5 rounds the step count: 5.5
    // seconds give 330 steps.
    auto slide = [&](float seconds) {
        for (int k = 0; k < static_cast<int>(seconds * 60 + 0.5f); ++k) {
            Brumo::DriftFrame f = d->ReadFrame(1.0f / 60.0f);
            f.drifting = true;
            f.speedMph = 40;
            d->Score(f);
        }
    };
    slide(5.5f);
    Frames(1);
    // Points of a drift still going on appear only in the current line; the total stays at 0 until
    // they are banked.
    EXPECT_EQ(TextOf("dTotal"), "0 Pts");
    EXPECT_EQ(TextOf("dCurrent"), "+ " + RaceUI::FormatN0(static_cast<int>(d->score().currentDriftPoints)) + " Pts");
    EXPECT_EQ(TextOf("dMult"), "x 2");
    // Just over three seconds without sliding end the drift and move its points to the total,
    // which blanks the current line and the multiplier.
    Frames(3 * 60 + 5);  // banked
    const std::string added = RaceUI::FormatN0(static_cast<double>(d->score().totalDriftPoints));
    EXPECT_EQ(TextOf("dStatus"), "+ " + added);
    EXPECT_EQ(TextOf("dTotal"), added + " Pts");
    EXPECT_EQ(TextOf("dCurrent"), "");
    EXPECT_EQ(TextOf("dMult"), "");
    slide(1);
    d->Contact(10);
    // The message must be there straight after the contact, with no frame in between; it is gone
    // again after a little over two seconds.
    EXPECT_EQ(TextOf("dStatus"), "Drift Failed!");
    Frames(2 * 60 + 5);
    EXPECT_EQ(TextOf("dStatus"), "");

    RunRace();
    Frames(5);
    ASSERT_EQ(rm()._raceState, RaceState::Complete);
    // A lone racer would be first by position, so the 2 here comes from the points: over 3000 but
    // short of 6000.
    EXPECT_EQ(Player()->rank, 2);  // about 5,500 points: silver
    // The total is still the text taken after the first drift, so the one that failed added
    // nothing. As only one drift was banked, the best drift has the same number.
    EXPECT_EQ(TextOf("rTotal"), "Total Points : " + added);
    EXPECT_EQ(TextOf("rBest"), "Best Drift : " + added + " pts");
    EXPECT_EQ(TextOf("rLongest").rfind("Longest Drift : 5.5", 0), 0u);
    const RaceUI::DriftResults& r = ui().driftResults;
    // All three references have to be set before the lines below dereference them. Only the earned
    // medal is shown; a silver does not light the bronze as well.
    ASSERT_TRUE(r.gold && r.silver && r.bronze);
    EXPECT_FALSE(r.gold->activeSelf());
    EXPECT_TRUE(r.silver->activeSelf());
    EXPECT_FALSE(r.bronze->activeSelf());
}

}  // namespace racetest
