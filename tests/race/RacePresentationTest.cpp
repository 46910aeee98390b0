// The race presentation on small races: panels that follow the race state, a grid that starts the race
// from its button, standings and results with more racers than rows, centre messages in their queue,
// leaving while time is stopped, the menu scene by name, markers on their racers and the playlist of one
// track that stops.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/ui/Text.h"
#include "presentation/RaceUI.h"
#include "race/DriftPointController.h"
#include "presentation/RacerName.h"
#include "presentation/RacerPointer.h"
#include "presentation/SoundManager.h"
#include "race/RaceEvents.h"
#include "tests/race/RaceFixture.h"

using Brumo::RaceManager;
using Brumo::RaceUI;
using RaceState = RaceManager::RaceState;
using nlohmann::json;

namespace racetest {

namespace {

json Label(const std::string& id) {
    return {{"name", id}, {"id", id}, {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}};
}
json Panel(const std::string& id, json children = json::array()) {
    return {{"name", id}, {"id", id}, {"components", {{{"type", "RectTransform"}}}}, {"children", children}};
}
// `count` rows of a racer list under one panel: each row a container holding its labels.
json Rows(const std::string& prefix, int count, json& refs, bool allLabels) {
    json rows = json::array();
    for (int k = 0; k < count; ++k) {
        const std::string p = prefix + std::to_string(k);
        json labels = {Label(p + "pos"), Label(p + "name")};
        json ref = {{"position", p + "pos"}, {"name", p + "name"}};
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

class RacePresentationTest : public RaceTest {
protected:
    // A race of the player and opponents moving at the given speeds, with a RaceUI of `standings` standings
    // rows and `results` result rows; `ui` fields are merged over the RaceUI's.
    void Field(float playerSpeed, const std::vector<float>& opponents, const json& manager, int standings = 4,
               int results = 3, const json& ui = json::object()) {
        WriteRacer("Player", playerSpeed, "You");
        std::vector<std::string> cars;
        for (size_t k = 0; k < opponents.size(); ++k) {
            std::string name = "Opp" + std::to_string(k + 1);
            WriteRacer(name, opponents[k]);
            cars.push_back("PlayerVehicles/" + name);
        }
        json m = {{"totalRacers", static_cast<int>(opponents.size()) + 1}, {"opponentCars", cars},
                  {"_aiSpawnType", "Order"}, {"assignAiRacerNames", false}};
        for (auto it = manager.begin(); it != manager.end(); ++it) m[it.key()] = it.value();
        WriteTrack(layout_, m);

        json standingRefs = json::array(), resultRefs = json::array();
        json hud = Panel("racePanel", {Label("rank"), Label("lap"), Label("countdown"), Label("info"), Label("finished"),
                                        Panel("standings", Rows("std", standings, standingRefs, false))});
        json complete = Panel("completePanel", {Panel("resultsPanel", Rows("res", results, resultRefs, true)),
                                                Label("reward")});
        json fail = Panel("failPanel", {Label("failTitle"), Label("failReason")});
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
                       {"rewardTexts", {{"rewardCurrency", "reward"}}},
                       {"racingUI",
                        {{"rank", "rank"}, {"lap", "lap"}, {"countdown", "countdown"}, {"raceInfo", "info"},
                         {"finishedText", "finished"}, {"inRaceStandings", standingRefs}}},
                       {"fadeOnStart", false}};
        for (auto it = ui.begin(); it != ui.end(); ++it) fields[it.key()] = it.value();
        json canvas = {{"name", "RaceUI"},
                       {"id", "raceUI"},
                       {"components", {{{"type", "Canvas"}}, fields}},
                       {"children", {hud, Panel("gridPanel"), Panel("pausePanel"), fail, complete, Panel("replayPanel")}}};
        json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
        scene["objects"].push_back(canvas);
        Write("scenes/Track.json", scene.dump(1));
    }
    RaceUI& ui() { return *RaceUI::instance; }
    GameObject* Obj(const std::string& name) { return GameObject::Find(name); }
    std::string TextOf(const std::string& name) {
        GameObject* go = GameObject::Find(name);
        Text* t = go ? go->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // The six panels in the order of RaceUI::Panels.
    std::vector<bool> PanelsShown() {
        std::vector<bool> out;
        for (RaceUI* u = RaceUI::instance.get(); GameObject* p : {u->startingGridPanel.get(), u->racePanel.get(), u->pausePanel.get(),
                                                                  u->failRacePanel.get(), u->raceCompletePanel.get(), u->replayPanel.get()})
            out.push_back(p && p->activeSelf());
        return out;
    }
};

TEST_F(RacePresentationTest, ThePanelsFollowEveryRaceState) {
    Field(30, {30}, {});
    LoadTrack();
    ASSERT_NE(RaceUI::instance.get(), nullptr);
    using P = RaceUI::Panels;
    auto flags = [](const P& p) { return std::vector<bool>{p.startingGrid, p.race, p.pause, p.fail, p.complete, p.replay}; };
    EXPECT_EQ(PanelsShown(), flags(RaceUI::PanelsFor(RaceState::Racing)));  // the countdown began at once
    for (RaceState s : {RaceState::Paused, RaceState::KnockedOut, RaceState::Complete, RaceState::Replay,
                        RaceState::StartingGrid, RaceState::Racing}) {
        rm().SwitchRaceState(s);
        const std::vector<bool> panels = PanelsShown();
        EXPECT_EQ(panels, flags(RaceUI::PanelsFor(s))) << static_cast<int>(s);
        const int shown = static_cast<int>(std::count(panels.begin(), panels.end(), true));
        EXPECT_EQ(shown, 1);
    }
}

TEST_F(RacePresentationTest, ACircuitShowsPositionLapCountdownAndTheResultsTable) {
    // Four racers, four standings rows, three result rows: the fourth finisher has no row and nothing fails.
    Field(34, {30, 28, 26}, {{"totalLaps", 1}}, 4, 3);
    LoadTrack();
    std::vector<std::string> countdown;
    for (int f = 0; f < 7 * 60; ++f) {
        Frames(1);
        const std::string t = TextOf("countdown");
        if (countdown.empty() || countdown.back() != t) countdown.push_back(t);
    }
    EXPECT_EQ(countdown, (std::vector<std::string>{"", "3", "2", "1", "GO!", ""}));
    EXPECT_EQ(TextOf("lap"), "Lap 1/1");
    EXPECT_EQ(TextOf("rank").rfind("Pos ", 0), 0u);
    EXPECT_EQ(TextOf("rank").substr(TextOf("rank").size() - 2), "/4");
    for (int k = 0; k < 4; ++k) EXPECT_NE(TextOf("std" + std::to_string(k) + "name"), "") << k;
    EXPECT_EQ(TextOf("std0pos"), "1");  // the ladder's numbers stay; the names move
    EXPECT_EQ(TextOf("std3pos"), "4");

    RunRace();
    Frames(5);
    ASSERT_EQ(rm()._raceState, RaceState::Complete);
    EXPECT_EQ(TextOf("res0name"), "You");
    EXPECT_EQ(TextOf("res0pos"), "1");
    EXPECT_EQ(TextOf("res0total"), Player()->totalRaceTime);
    EXPECT_NE(TextOf("res2total"), "Running...");
    EXPECT_EQ(TextOf("reward").find("You won : "), std::string::npos);  // the fixture pays no rewards
    // The end-of-race word was written on the HUD, which the results panel has now replaced.
    EXPECT_EQ(ui().racingUI.finishedText->text, "RACE COMPLETED");
    EXPECT_FALSE(ui().racePanel->activeSelf());
}

TEST_F(RacePresentationTest, MoreRacersThanRowsFillOnlyTheRowsThereAre) {
    Field(30, {29, 28, 27, 26, 25, 24, 23}, {{"totalLaps", 1}}, 3, 2);
    LoadTrack();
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
    for (auto& o : scene["objects"])
        if (o["name"] == "RaceUI")
            for (auto& c : o["children"])
                if (c["id"] == "gridPanel") c["children"] = {Label("g0pos"), Label("g0name")};
    Write("scenes/Track.json", scene.dump(1));
    LoadTrack();
    ASSERT_NE(RaceManager::instance.get(), nullptr);
    ASSERT_NE(RaceUI::instance.get(), nullptr);
    Frames(6 * 60);
    EXPECT_EQ(rm()._raceState, RaceState::StartingGrid);
    ASSERT_NE(Obj("gridPanel"), nullptr);
    EXPECT_FALSE(rm().raceStarted());
    EXPECT_TRUE(Obj("gridPanel")->activeSelf());
    EXPECT_EQ(TextOf("g0pos"), "1");  // one row for three racers: the rest are left out
    EXPECT_NE(TextOf("g0name"), "");

    // The start button's call, by name as the scene data makes it.
    const Method* start = Registry::Find("RaceUI")->FindMethod("StartCountDown");
    ASSERT_NE(start, nullptr);
    (*start)(ui(), CallArg{0.5f});
    (*start)(ui(), CallArg{0.5f});  // a second press does not start a second countdown
    EXPECT_FALSE(ui().startingGridPanel->activeSelf());
    Frames(6 * 60);
    EXPECT_TRUE(rm().raceStarted());
}

TEST_F(RacePresentationTest, CentreMessagesQueueAndShowNewestFirst) {
    Field(30, {30}, {});
    LoadTrack();
    std::vector<std::string> seen;
    rm().ShowRaceInfo("first", 1.0f);
    rm().ShowRaceInfo("a", 1.0f);
    rm().ShowRaceInfo("b", 1.0f);
    rm().ShowRaceInfo("c", 1.0f);
    for (int f = 0; f < 12 * 60; ++f) {
        Frames(1);
        const std::string t = TextOf("info");
        if (!t.empty() && (seen.empty() || seen.back() != t)) seen.push_back(t);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "c", "b", "a"}));
    EXPECT_TRUE(ui().raceInfos.empty());
}

TEST_F(RacePresentationTest, LeavingWhileTimeIsStoppedRunsTimeFirstAndReachesTheMenu) {
    // Build index 1 is the menu, as in the game; a wrong name for it still gets there, with an error line.
    Write("scenes/CarMenu.json", R"({"objects": [{"name": "MenuMarker"}]})");
    engine_->SetBuildList({"Track", "CarMenu"});
    struct Case { std::string menuScene; bool errorLine; bool paused; };
    for (const Case& c : {Case{"CarMenu", false, false}, Case{"Menu", true, false}, Case{"CarMenu", false, true}}) {
        SCOPED_TRACE(c.menuScene + (c.paused ? " paused" : " replay stopped"));
        Field(30, {30}, {}, 4, 3, {{"menuScene", c.menuScene}, {"screenFade", "fade"}});
        json scene = json::parse(std::ifstream(root_ / "scenes" / "Track.json"));
        for (auto& o : scene["objects"])
            if (o["name"] == "RaceUI")
                o["children"].push_back({{"name", "fade"}, {"id", "fade"}, {"active", false},
                                         {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}, {"color", {0, 0, 0, 0}}}}}});
        Write("scenes/Track.json", scene.dump(1));
        LoadTrack();
        Frames(8 * 60);
        if (c.paused) rm().PauseRace();
        else Time::SetTimeScale(0);  // a paused replay stops time without the pause panel
        LogCapture log;
        ui().Exit();
        EXPECT_FLOAT_EQ(Time::timeScale(), 1);
        for (int f = 0; f < 90 && engine_->activeScene().name != "CarMenu"; ++f) Frames(1);
        EXPECT_EQ(engine_->activeScene().name, "CarMenu");
        EXPECT_EQ(log.Contains(LogLevel::Error, "not in the build list"), c.errorLine);
        ASSERT_TRUE(engine_->LoadSceneNow(0));
    }
}

TEST_F(RacePresentationTest, MarkersTakeTheirOwnRacers) {
    Write("templates/Race/Pointer.json", R"({"name": "Pointer", "components": [{"type": "RacerPointer", "height": 25}]})");
    Write("templates/Race/Name.json", R"({"name": "Name", "components": [{"type": "RacerName"}], "children": [{"name": "Line"}]})");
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
        EXPECT_NEAR(p->transform()->position().y, at.y + 25, 1e-3f);
    }
    EXPECT_EQ(targets.size(), 4u);
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(std::unique(targets.begin(), targets.end()), targets.end());  // one pointer per racer
    std::vector<Brumo::RacerName*> names = FindObjectsOfType<Brumo::RacerName>();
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
        std::ofstream f(root_ / "sounds" / "only.wav", std::ios::binary);
        const uint32_t rate = 22050, samples = 2205, bytes = samples * 2;
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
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
    EXPECT_TRUE(sm->bgmAudio->loop);
    EXPECT_TRUE(sm->bgmAudio->isPlaying());
    sm->bgmAudio->Stop();
    Frames(1);
    EXPECT_TRUE(sm->bgmAudio->isPlaying());
    EXPECT_EQ(sm->lastIndex, 0);
}

}  // namespace racetest

namespace racetest {

TEST_F(RacePresentationTest, ADriftRaceShowsItsPointsStatusAndEarnedMedal) {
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
    EXPECT_EQ(TextOf("dGold"), "6,000");
    for (int k = 0; k < 60 * 10 && !rm().raceStarted(); ++k) Frames(1);
    ASSERT_TRUE(rm().raceStarted());
    auto* d = Player()->GetComponent<Brumo::DriftPointController>();
    ASSERT_NE(d, nullptr);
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
    EXPECT_EQ(TextOf("dTotal"), "0 Pts");
    EXPECT_EQ(TextOf("dCurrent"), "+ " + RaceUI::FormatN0(static_cast<int>(d->score().currentDriftPoints)) + " Pts");
    EXPECT_EQ(TextOf("dMult"), "x 2");
    Frames(3 * 60 + 5);  // banked
    const std::string added = RaceUI::FormatN0(static_cast<double>(d->score().totalDriftPoints));
    EXPECT_EQ(TextOf("dStatus"), "+ " + added);
    EXPECT_EQ(TextOf("dTotal"), added + " Pts");
    EXPECT_EQ(TextOf("dCurrent"), "");
    EXPECT_EQ(TextOf("dMult"), "");
    slide(1);
    d->Contact(10);
    EXPECT_EQ(TextOf("dStatus"), "Drift Failed!");
    Frames(2 * 60 + 5);
    EXPECT_EQ(TextOf("dStatus"), "");

    RunRace();
    Frames(5);
    ASSERT_EQ(rm()._raceState, RaceState::Complete);
    EXPECT_EQ(Player()->rank, 2);  // about 5,500 points: silver
    EXPECT_EQ(TextOf("rTotal"), "Total Points : " + added);
    EXPECT_EQ(TextOf("rBest"), "Best Drift : " + added + " pts");
    EXPECT_EQ(TextOf("rLongest").rfind("Longest Drift : 5.5", 0), 0u);
    const RaceUI::DriftResults& r = ui().driftResults;
    ASSERT_TRUE(r.gold && r.silver && r.bronze);
    EXPECT_FALSE(r.gold->activeSelf());
    EXPECT_TRUE(r.silver->activeSelf());
    EXPECT_FALSE(r.bronze->activeSelf());
}

}  // namespace racetest
