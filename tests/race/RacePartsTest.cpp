// The race's small parts on their own: the racer names, the marker sizes, the reward payment, the rules
// objects made for each race, and the player's currency in the report of a run that goes on after the race.
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/data/Resources.h"
#include "platform/prefs/Prefs.h"
#include "race/PlayerData.h"
#include "race/OpponentControl.h"
#include "race/RaceMarkers.h"
#include "race/RaceReport.h"
#include "race/RaceRewardPayment.h"
#include "race/RacerNames.h"
#include "race/RacerSpawner.h"
#include "race/Statistics.h"
#include "race/rules/RaceRules.h"
#include "tests/race/RaceFixture.h"

using Brumo::RaceManager;
using Brumo::RaceMarkers;
using Brumo::RaceReport;
using Brumo::RaceRewardPayment;
using Brumo::RaceRewards;
using Brumo::RaceRules;
using Brumo::RacerNames;
using Brumo::RacerSpawner;
using AISpawnType = RaceManager::AISpawnType;
using RaceType = RaceManager::RaceType;
using nlohmann::json;

namespace racetest {

TEST(RacerNames, TheNamesFileFillsThePoolBeyondTheNamesItHas) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> pool, out;
    } cases[] = {
        {"one name a line, Windows line ends dropped", "Ada\r\nBeto\n", {}, {"Ada", "Beto"}},
        {"no line end after the last name", "Ada\nBeto", {}, {"Ada", "Beto"}},
        {"a name keeps its spaces", " Ada Lin \n", {}, {" Ada Lin "}},
        {"an empty line is a nameless racer", "Ada\n\nCy\n", {}, {"Ada", "", "Cy"}},
        {"the scene's own names stand for the first lines", "Ada\nBeto\nCy\n", {"Zed"}, {"Zed", "Beto", "Cy"}},
        {"a pool longer than the file keeps all of it", "Ada\n", {"Zed", "Yu"}, {"Zed", "Yu"}},
        {"an empty file adds nothing", "", {"Zed"}, {"Zed"}},
    };
    for (Case& c : cases) {
        RacerNames::Append(c.text, c.pool);
        EXPECT_EQ(c.pool, c.out) << c.what;
    }
}

TEST(RacerNames, EveryNameIsDrawnOnceAndAnEmptyPoolDrawsNothing) {
    std::vector<std::string> pool = {"Ada", "Beto", "Cy"};
    Random random(7), twin(7);
    std::vector<std::string> drawn;
    for (int k = 0; k < 3; ++k) {
        std::string name;
        ASSERT_TRUE(RacerNames::Draw(pool, random, name));
        EXPECT_EQ(static_cast<int>(pool.size()), 2 - k);
        drawn.push_back(name);
        twin.Range(0, 3 - k);  // the draws the race makes, one per name, from a shrinking pool
    }
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"Ada", "Beto", "Cy"}));
    std::string name = "Opp1";
    EXPECT_FALSE(RacerNames::Draw(pool, random, name));
    EXPECT_EQ(name, "Opp1") << "an opponent keeps its template's name";
    EXPECT_EQ(random.NextU32(), twin.NextU32()) << "an empty pool takes no draw from the race's random source";
}

TEST(RaceMarkers, TheSceneNameSizesTheMarkers) {
    struct Case {
        const char* scene;
        float opponent;
    } cases[] = {
        {"SunsetOval", 150}, {"", 150},       {"GLCanyon", 250}, {"canyon_gl", 250},  {"Gl", 150},
        {"MCHarbour", 300},  {"harbourmc", 300}, {"Mc", 150},   {"GL_MC", 250},  // the large class is asked first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RaceMarkers::OpponentSize(c.scene), c.opponent) << c.scene;
        EXPECT_EQ(RaceMarkers::PlayerSize(c.scene), c.opponent + 30) << c.scene;
    }
}

namespace {
std::vector<TemplateRef> Templates(std::initializer_list<const char*> paths) {
    std::vector<TemplateRef> out;
    for (const char* p : paths) out.push_back(TemplateRef{p});
    return out;
}
std::vector<std::string> Draw(RacerSpawner& spawner, int n, Random& random) {
    std::vector<std::string> out;
    for (int k = 0; k < n; ++k) out.push_back(spawner.Next(random).path);
    return out;
}
}  // namespace

TEST(RacerSpawner, OpponentTemplatesAreDrawnAsTheRaceAsks) {
    {
        // In order, each once.
        RacerSpawner spawner(Templates({"A", "B", "C"}), AISpawnType::Order, false);
        spawner.FitTo(3);
        Random random(3);
        EXPECT_EQ(Draw(spawner, 3, random), (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_TRUE(spawner.opponents().empty());
    }
    {
        // At random, each once: three draws use the three templates.
        RacerSpawner spawner(Templates({"A", "B", "C"}), AISpawnType::Randomized, false);
        spawner.FitTo(3);
        Random random(3);
        std::vector<std::string> drawn = Draw(spawner, 3, random);
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_TRUE(spawner.opponents().empty());
    }
    {
        // At random with duplicates allowed: the pool stays whole.
        RacerSpawner spawner(Templates({"A", "B"}), AISpawnType::Randomized, true);
        Random random(3);
        Draw(spawner, 5, random);
        EXPECT_EQ(spawner.opponents().size(), 2u);
    }
    {
        // Fewer templates than opponents: the listed order gives way to random picks that may repeat.
        RacerSpawner spawner(Templates({"A", "B"}), AISpawnType::Order, false);
        spawner.FitTo(3);
        EXPECT_EQ(spawner.order(), AISpawnType::Randomized);
        EXPECT_TRUE(spawner.allowDuplicates());
        Random random(3);
        Draw(spawner, 3, random);
        EXPECT_EQ(spawner.opponents().size(), 2u);
        RacerSpawner enough(Templates({"A", "B"}), AISpawnType::Order, false);
        enough.FitTo(2);
        EXPECT_EQ(enough.order(), AISpawnType::Order);
        EXPECT_FALSE(enough.allowDuplicates());
    }
}

TEST(RacerSpawner, ThePlayersDrawnSlotIsNeverTheLast) {
    Random random(11);
    std::set<int> slots;
    for (int k = 0; k < 200; ++k) slots.insert(RacerSpawner::DrawPlayerSlot(4, random));
    EXPECT_EQ(slots, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(RacerSpawner::DrawPlayerSlot(1, random), 1) << "a race of one has one slot";
}

class RacePartsTest : public RaceTest {};

TEST_F(RacePartsTest, EveryOpponentDrivesAtTheRacesDifficulty) {
    Field(30, {29, 28}, {{"aiDifficulty", 3}});
    for (const char* name : {"Opp1", "Opp2"}) {
        json t = json::parse(R"({"components": []})");
        t["name"] = name;
        t["components"] = {{{"type", "Statistics"}, {"racerDetails", {{"racerName", name}}}},
                           {{"type", "ProgressTracker"}},
                           {{"type", "TestMover"}, {"speed", 29}},
                           {{"type", "OpponentControl"}, {"difficulty", "Easy"}, {"enabled", false}}};
        Write(std::string("templates/PlayerVehicles/") + name + ".json", t.dump(1));
    }
    Resources::ClearCache();
    LoadTrack();
    int opponents = 0;
    for (Brumo::Statistics* s : Racers()) {
        if (s->IsPlayer()) continue;
        ++opponents;
        Brumo::OpponentControl* ai = s->GetComponent<Brumo::OpponentControl>();
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->difficulty, Brumo::OpponentControl::AiDifficulty::Hard) << s->racerDetails.racerName;
    }
    EXPECT_EQ(opponents, 2);
}

TEST_F(RacePartsTest, ARaceIsPaidOnceAndAnUnlockThePlayerHasStaysAsStored) {
    const std::vector<RaceRewards> table = {{1000, "RocketUnlocked", ""}, {500, "", "CanyonUnlocked"}};
    {
        // A position beyond the table pays nothing, and is the race's payment all the same.
        RaceRewardPayment pay;
        pay.Pay(table, 3);
        EXPECT_TRUE(pay.paid());
        LogCapture log;
        pay.Pay(table, 1);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "Race rewards were already paid for this race"));
        EXPECT_EQ(pay.currencyPaid(), 0);
        EXPECT_FALSE(Prefs::HasKey("Currency"));
        EXPECT_FALSE(Prefs::HasKey("RocketUnlocked"));
    }
    {
        // A refused position leaves the race's payment to come.
        RaceRewardPayment pay;
        pay.Pay(table, 0);
        EXPECT_FALSE(pay.paid());
        Prefs::SetInt("CanyonUnlocked", 0);  // a value the menu wrote: the reward does not overwrite it
        pay.Pay(table, 2);
        EXPECT_EQ(pay.currencyPaid(), 500);
        EXPECT_EQ(Brumo::PlayerData::Currency(), 500);
        EXPECT_EQ(Prefs::GetInt("CanyonUnlocked", -1), 0);
    }
}

TEST_F(RacePartsTest, EachRaceHasRulesOfItsOwn) {
    // Two elimination races: the clock of one never runs in the other.
    RaceManager::RaceSetup a, b;
    a.raceType = b.raceType = RaceType::Elimination;
    a.eliminationTime = 30;
    b.eliminationTime = 12;
    std::unique_ptr<RaceRules> first = RaceRules::Make(RaceType::Elimination);
    std::unique_ptr<RaceRules> second = RaceRules::Make(RaceType::Elimination);
    ASSERT_NE(first.get(), second.get());
    first->Configure(a);
    second->Configure(b);
    RaceManager* race = GameObject::Create("Race")->AddComponent<RaceManager>();
    race->_raceState = RaceManager::RaceState::Racing;
    race->eliminationTime = 30;
    first->Tick(*race, 4.5f);
    EXPECT_FLOAT_EQ(first->EliminationCountdown(), 25.5f);
    EXPECT_FLOAT_EQ(second->EliminationCountdown(), 12);
    // When the clock runs out it starts again from the race's interval.
    first->Tick(*race, 26);
    EXPECT_FLOAT_EQ(first->EliminationCountdown(), 30);
    // A finished race stops the clock.
    race->_raceState = RaceManager::RaceState::Complete;
    first->Tick(*race, 5);
    EXPECT_FLOAT_EQ(first->EliminationCountdown(), 30);
    // The race asks the same rules all along, and shows their clock.
    EXPECT_EQ(&race->rules(), &race->rules());
    race->_raceType = RaceType::Elimination;
    EXPECT_EQ(race->eliminationCounter(), 0) << "not configured yet";
}

TEST_F(RacePartsTest, AnEliminationRaceShowsTheClockOfItsOwnRules) {
    Field(33, {32, 31}, {{"_raceType", "Elimination"}, {"eliminationTime", 10}, {"totalLaps", 50}});
    LoadTrack();
    EXPECT_FLOAT_EQ(rm().eliminationCounter(), 10);
    Frames(60 * 5);
    ASSERT_TRUE(rm().raceStarted());
    Frames(60 * 3);
    EXPECT_GT(rm().eliminationCounter(), 5);
    EXPECT_LT(rm().eliminationCounter(), 10);
}

TEST_F(RacePartsTest, TheReportedCurrencyIsTheBalanceWhenTheRunEnds) {
    AppOptions& options = App::MutableOptions();
    const bool wasHeadless = options.headless;
    options.headless = true;
    Field(34, {30}, {{"raceRewards", json::array({{{"currency", 400}}})}});
    LoadTrack();
    RunRace();
    ASSERT_TRUE(rm().raceCompleted());
    // The race scene goes (its report is written then), and the run goes on: a purchase in the garage. The
    // race asked the run to stop, so the frames are run by hand.
    Destroy(rm().gameObject());
    engine_->Frame(1.0 / 60.0);
    ASSERT_EQ(Brumo::RaceManager::instance.get(), nullptr);
    options.headless = wasHeadless;
    EXPECT_EQ(engine_->report()["player"]["currency"], 400);
    Prefs::SetInt("Currency", 150);
    engine_->WriteReports();
    EXPECT_EQ(engine_->report()["player"]["currency"], 150);
    EXPECT_EQ(engine_->report()["player"]["reward"], 400) << "the race's own figures stay as the race left them";
}

TEST_F(RacePartsTest, ARunWithoutARaceReportsNoPlayer) {
    RaceReport::UpdateCurrencyAtEnd(*engine_);
    RaceReport::UpdateCurrencyAtEnd(*engine_);
    Prefs::SetInt("Currency", 150);
    engine_->WriteReports();
    EXPECT_FALSE(engine_->report().contains("player"));
}

}  // namespace racetest

namespace racetest {

TEST_F(RacePartsTest, ARespawnedRacerPassesThroughTheOthersForAWhileAndAKnockedOutOneForGood) {
    Field(30, {29, 28}, json::object());
    LoadTrack();
    Frames(60 * 5);
    ASSERT_TRUE(rm().raceStarted());
    GameObject* respawned = Named("Opp1")->gameObject();
    GameObject* wheel = GameObject::Create("Wheel", respawned->transform());
    GameObject* node = FindObjectsOfType<Brumo::Statistics>().front()->gameObject();  // any place on the track
    rm().RespawnRacer(respawned, node, 0.5f);
    EXPECT_EQ(respawned->layer(), Layers::IgnoreCollision);
    EXPECT_EQ(wheel->layer(), Layers::IgnoreCollision) << "everything below the racer goes with it";
    Frames(60);
    EXPECT_EQ(respawned->layer(), Layers::Default);
    EXPECT_EQ(wheel->layer(), Layers::Default);

    Brumo::Statistics* out = Named("Opp2");
    rm().KnockoutRacer(out);
    Frames(60 * 5);
    EXPECT_EQ(out->gameObject()->layer(), Layers::IgnoreCollision);
}

}  // namespace racetest

namespace racetest {

TEST_F(RacePartsTest, AnUnknownRaceTypeRunsAsACircuitAndIsReportedOncePerRace) {
    LogCapture log;
    RaceManager* race = GameObject::Create("Race")->AddComponent<RaceManager>();
    race->_raceType = static_cast<RaceType>(42);
    const RaceRules& first = race->rules();
    for (int k = 0; k < 5; ++k) EXPECT_EQ(&race->rules(), &first);
    EXPECT_FALSE(first.FlyingStart());
    EXPECT_FALSE(first.RanksBySpeedTrap());
    int lines = 0;
    for (const auto& l : log.lines())
        if (l.text.find("Race type 42 is unknown; the race runs as a circuit") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

}  // namespace racetest

namespace racetest {

namespace {
int joins = 0, left = 0;
struct CountingListener : RaceManager::Listener {
    ~CountingListener() override { ++left; }
};
std::unique_ptr<RaceManager::Listener> CountingJoin(RaceManager&) {
    ++joins;
    return std::make_unique<CountingListener>();
}
}  // namespace

TEST_F(RacePartsTest, WhatJoinsARaceJoinsEveryRaceOnceAndLeavesWithIt) {
    RaceManager::AddJoiner(&CountingJoin);
    RaceManager::AddJoiner(&CountingJoin);  // a second add changes nothing
    joins = left = 0;
    Field(30, {29}, json::object());
    LoadTrack();
    EXPECT_EQ(joins, 1);
    EXPECT_EQ(left, 0);
    Destroy(rm().gameObject());
    Frames(1);
    EXPECT_EQ(left, 1) << "the race keeps what joined it until the race goes";
    LoadTrack();
    EXPECT_EQ(joins, 2) << "the next race is joined as well";
}

}  // namespace racetest

namespace racetest {

// The race's figures follow the ranking: the player at the front of the grid, then a racer a little
// faster and one much faster; each pass of a slower racer counts once, for the one that passed.
TEST_F(RacePartsTest, TheFiguresCountEachPassOnceForTheRacerThatPassed) {
    AppOptions& options = App::MutableOptions();
    const bool wasHeadless = options.headless;
    options.headless = true;  // the manager adds its figures in headless runs
    Field(24, {26, 40}, {{"totalLaps", 2}});
    LoadTrack();
    RunRace();
    ASSERT_TRUE(rm().raceCompleted());
    Destroy(rm().gameObject());
    engine_->Frame(1.0 / 60.0);
    options.headless = wasHeadless;
    const json& report = engine_->report();
    std::map<std::string, json> by;
    for (const json& r : report["racers"]) by[r["name"].get<std::string>()] = r;
    ASSERT_EQ(by.size(), 3u) << report.dump();
    EXPECT_EQ(by["Opp2"]["overtakes"], 2) << report.dump();
    EXPECT_EQ(by["Opp1"]["overtakes"], 1) << report.dump();
    EXPECT_EQ(by["You"]["overtakes"], 0) << report.dump();
    EXPECT_EQ(report["figures"]["overtakes"], 3) << report.dump();
    // The fastest racer, last on the grid, takes the lead from the player before the second catches up.
    EXPECT_EQ(report["figures"]["lead_changes"], 1) << report.dump();
}

}  // namespace racetest
