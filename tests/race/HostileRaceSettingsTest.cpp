// Race settings in the store that the menu would never write: vehicles that are not race vehicles,
// counts far out of range or stored as another kind. Each is refused or clamped with a log line, and the
// race still has its player.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "race/DataLoader.h"
#include "tests/race/RaceFixture.h"

using Brumo::DataLoader;
using Brumo::RaceManager;

namespace racetest {

// RaceTest::SetUp has to run first: it creates the temporary asset folder that Write fills and
// opens the empty store that the tests write their settings into.
class HostileRaceSettings : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        // This is the vehicle the tables fall back to when a stored name is refused, and the base
        // that Derived points at. WriteRacer gives it the Statistics component that the ramp car
        // below lacks.
        WriteRacer("Player", 20);
        // A race vehicle made from another one, as the opponents are.
        Write("templates/PlayerVehicles/Derived.json", R"({"name": "Derived", "template": "PlayerVehicles/Player"})");
        // A ramp car: a car, but not a racer.
        Write("templates/PlayerVehicles/Rampster.json",
              R"({"name": "Rampster", "tag": "Player", "components": [{"type": "Rigidbody"}]})");
        // The brackets and quotes are well formed and a Statistics part is named, but 1e400 is
        // beyond what a double can hold (about 1.8e308), so parsing fails on the number. A test of
        // the text alone would take this for a racer.
        Write("templates/PlayerVehicles/Broken.json", R"({"name": "Broken", "components": [{"type": "Statistics", "x": 1e400}]})");
        Write("scenes/Demo.json", R"({"objects": []})");
    }
};

// The store holds opponents while the manager holds racers, so the expected count is one higher: 0
// gives 1, and INT_MAX is cut to 99 before the player is added, which gives 100 without overflow.
// The two counts treat low values differently: laps of 0 or less become 1, but a negative opponent
// count is refused and the track's 3 opponents stay, so 4 racers.
TEST_F(HostileRaceSettings, EachStoredValueIsTakenClampedOrRefusedWithALogLine) {
    struct Case {
        const char* what;
        std::function<void()> store;
        const char* vehicle;  // the player's vehicle template path afterwards
        int laps, racers;
        const char* logLine;  // a line the load must write ("" = none needed)
    } cases[] = {
        {"a race vehicle", [] { Prefs::SetString("PlayerVehicle", "Derived"); }, "PlayerVehicles/Derived", 3, 4, ""},
        {"a ramp car's name", [] { Prefs::SetString("PlayerVehicle", "Rampster"); }, "PlayerVehicles/Player", 3, 4,
         "Stored vehicle \"Rampster\" is not a race vehicle"},
        {"a name with no template", [] { Prefs::SetString("PlayerVehicle", "Bus"); }, "PlayerVehicles/Player", 3, 4,
         "racing the track's own vehicle \"PlayerVehicles/Player\""},
        {"a template that does not parse", [] { Prefs::SetString("PlayerVehicle", "Broken"); }, "PlayerVehicles/Player", 3, 4,
         "not a race vehicle"},
        {"a path out of the folder", [] { Prefs::SetString("PlayerVehicle", "../scenes/Demo"); }, "PlayerVehicles/Player", 3,
         4, "not a race vehicle"},
        {"an empty name", [] { Prefs::SetString("PlayerVehicle", ""); }, "PlayerVehicles/Player", 3, 4, "not a race vehicle"},
        {"the ramp level's integer", [] { Prefs::SetInt("PlayerVehicle", 2); }, "PlayerVehicles/Player", 3, 4,
         "not a race vehicle"},
        {"laps at the top of the range", [] { Prefs::SetInt("Laps", 1000); }, "PlayerVehicles/Player", 1000, 4, "Loading Laps : 1000"},
        {"a huge lap count", [] { Prefs::SetInt("Laps", INT_MAX); }, "PlayerVehicles/Player", 1000, 4,
         "Stored laps 2147483647 are outside 1 to 1000; racing 1000"},
        {"no laps", [] { Prefs::SetInt("Laps", 0); }, "PlayerVehicles/Player", 1, 4, "racing 1"},
        {"negative laps", [] { Prefs::SetInt("Laps", INT_MIN); }, "PlayerVehicles/Player", 1, 4, "racing 1"},
        {"laps as a text", [] { Prefs::SetString("Laps", "5"); }, "PlayerVehicles/Player", 3, 4,
         "Stored laps (\"Laps\") is a string, not a whole number; keeping the track's 3"},
        {"laps as a float", [] { Prefs::SetFloat("Laps", 5); }, "PlayerVehicles/Player", 3, 4, "is a float"},
        {"no opponents", [] { Prefs::SetInt("Opponents", 0); }, "PlayerVehicles/Player", 3, 1, "Loading Racers : 1"},
        {"a huge opponent count", [] { Prefs::SetInt("Opponents", INT_MAX); }, "PlayerVehicles/Player", 3, 100,
         "Stored opponents 2147483647 are more than 99; racing 99"},
        {"a negative opponent count", [] { Prefs::SetInt("Opponents", -1); }, "PlayerVehicles/Player", 3, 4,
         "Stored opponents -1 is negative; keeping the track's 3"},
        {"the most negative opponent count", [] { Prefs::SetInt("Opponents", INT_MIN); }, "PlayerVehicles/Player", 3, 4,
         "is negative"},
        {"opponents as a text", [] { Prefs::SetString("Opponents", "7"); }, "PlayerVehicles/Player", 3, 4,
         "Stored opponents (\"Opponents\") is a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows share one store, so it is emptied before the row writes its key. Otherwise a lap
        // count from an earlier row would show up in the vehicle rows.
        Prefs::DeleteAll();
        c.store();
        // No scene is loaded here. The 3 laps and 4 racers expected by rows that change neither
        // are the values a new RaceManager starts with; only the vehicle has to be set by hand.
        RaceManager m;
        m.playerCar = TemplateRef{"PlayerVehicles/Player"};
        DataLoader loader;
        LogCapture log;
        loader.LoadRacePreferences(m);
        EXPECT_EQ(m.playerCar.path, c.vehicle);
        EXPECT_EQ(m.totalLaps, c.laps);
        EXPECT_EQ(m.totalRacers, c.racers);
        // An empty logLine skips the check; it does not demand silence. On a failure the last
        // captured line is printed, and the empty() test is needed because back() on an empty list
        // is undefined.
        if (*c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine)) << (log.lines().empty() ? "no log lines" : log.lines().back().text);
        }
    }
}

TEST_F(HostileRaceSettings, ARampCarStoredForARaceStillRacesAndFinishes) {
    // SetUp has already written the Player template, so only the track is written. With
    // totalRacers 1 the refused opponent count of -4 has to leave exactly one racer.
    WriteTrack(layout_, {{"loadRacePreferences", true}, {"totalRacers", 1}, {"totalLaps", 1}});
    Prefs::SetString("PlayerVehicle", "Rampster");
    Prefs::SetInt("Opponents", -4);
    LogCapture log;
    // The settings must be in the store by now, because the loader reads them while the track
    // starts.
    LoadTrack();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not a race vehicle"));
    // An ASSERT, since the lines below dereference the player.
    ASSERT_NE(Player(), nullptr) << "the race has its player";
    RunRace();
    // RunRace also returns when its time limit runs out, so this flag is what shows that the race
    // was really driven to its end.
    EXPECT_TRUE(Player()->finishedRace);
    EXPECT_EQ(rm().totalRacers, 1);
}

}  // namespace racetest
