// The menu's race settings read back by the data loader, and the currency account.
#include <gtest/gtest.h>

#include "race/DataLoader.h"
#include "race/PlayerData.h"
#include "tests/race/RaceFixture.h"

using Brumo::DataLoader;
using Brumo::PlayerData;
using Brumo::RaceManager;

namespace racetest {

// Adds nothing to RaceTest; deriving from it gives each test here the preferences database and the
// temporary resource root that RaceTest's SetUp opens, so stored values cannot carry over from one
// test to the next.
class PreferencesTest : public RaceTest {};

// Works on a RaceManager made on the stack, with no scene loaded, so the expected defaults (3
// laps, 4 racers, "You") are the ones the manager is built with. Only the vehicle has to be filled
// in by hand. The two racer templates are written first because a stored vehicle name is checked:
// "Sprinter" has a template and is taken, "Bus" has none and the old path stays.
TEST_F(PreferencesTest, DataLoaderKeyMapping) {
    WriteRacer("Player", 20);
    WriteRacer("Sprinter", 20);
    // One stored setting and its effect. The opponent count leaves out the player, so a stored 7
    // must give 8 racers and a stored 0 must give 1.
    struct Case {
        const char* what;
        std::function<void()> store;
        std::function<void(const RaceManager&)> check;
        const char* logLine;  // a line the load must write, or ""
    } cases[] = {
        {"nothing stored keeps the scene's values", [] {},
         [](const RaceManager& m) {
             EXPECT_EQ(m.totalLaps, 3);
             EXPECT_EQ(m.totalRacers, 4);
             EXPECT_EQ(m.playerName, "You");
             EXPECT_EQ(m.playerCar.path, "PlayerVehicles/Player");
         },
         ""},
        {"vehicle", [] { Prefs::SetString("PlayerVehicle", "Sprinter"); },
         [](const RaceManager& m) { EXPECT_EQ(m.playerCar.path, "PlayerVehicles/Sprinter"); }, "Loading Player Vehicle : Sprinter"},
        {"unknown vehicle keeps the scene's vehicle", [] { Prefs::SetString("PlayerVehicle", "Bus"); },
         [](const RaceManager& m) { EXPECT_EQ(m.playerCar.path, "PlayerVehicles/Player"); }, "not a race vehicle"},
        {"player name", [] { Prefs::SetString("PlayerName", "Ada"); },
         [](const RaceManager& m) { EXPECT_EQ(m.playerName, "Ada"); }, "Loading Player Name : Ada"},
        {"empty player name counts as absent", [] { Prefs::SetString("PlayerName", ""); },
         [](const RaceManager& m) { EXPECT_EQ(m.playerName, "You"); }, ""},
        {"laps", [] { Prefs::SetInt("Laps", 7); }, [](const RaceManager& m) { EXPECT_EQ(m.totalLaps, 7); }, "Loading Laps : 7"},
        {"opponents 0 is a one-racer race", [] { Prefs::SetInt("Opponents", 0); },
         [](const RaceManager& m) { EXPECT_EQ(m.totalRacers, 1); }, "Loading Racers : 1"},
        {"opponents", [] { Prefs::SetInt("Opponents", 7); }, [](const RaceManager& m) { EXPECT_EQ(m.totalRacers, 8); }, ""},
        {"difficulty Easy", [] { Prefs::SetString("AiDifficulty", "Easy"); },
         [](const RaceManager& m) { EXPECT_EQ(m.aiDifficulty, 1); }, "Loading AI Difficulty : Easy"},
        {"difficulty Medium", [] { Prefs::SetString("AiDifficulty", "Medium"); },
         [](const RaceManager& m) { EXPECT_EQ(m.aiDifficulty, 2); }, ""},
        {"difficulty Hard", [] { Prefs::SetString("AiDifficulty", "Hard"); },
         [](const RaceManager& m) { EXPECT_EQ(m.aiDifficulty, 3); }, ""},
        {"difficulty Custom is ignored", [] { Prefs::SetString("AiDifficulty", "Custom"); },
         [](const RaceManager& m) { EXPECT_EQ(m.aiDifficulty, 0); }, ""},
        {"race type", [] { Prefs::SetString("RaceType", "Elimination"); },
         [](const RaceManager& m) { EXPECT_EQ(m._raceType, RaceManager::RaceType::Elimination); }, "Loading Race Type : Elimination"},
        {"race type in lower case is ignored", [] { Prefs::SetString("RaceType", "drift"); },
         [](const RaceManager& m) { EXPECT_EQ(m._raceType, RaceManager::RaceType::Circuit); }, ""},
        {"empty race type is logged", [] { Prefs::SetString("RaceType", ""); },
         [](const RaceManager& m) { EXPECT_EQ(m._raceType, RaceManager::RaceType::Circuit); }, "Race type was not loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the settings of earlier rows would still be stored, and a row that expects
        // a default would see, for example, the 7 laps of the "laps" row.
        Prefs::DeleteAll();
        c.store();
        RaceManager m;
        // Stands in for the value a scene would give; the rows for "nothing stored" and for the
        // unknown vehicle check that exactly this path survives the load.
        m.playerCar = TemplateRef{"PlayerVehicles/Player"};
        DataLoader loader;
        // Must exist before the load, since it is the load's own lines that are looked for.
        LogCapture log;
        loader.LoadRacePreferences(m);
        c.check(m);
        // An empty logLine skips the check. Such a row says nothing about whether the load logged
        // something.
        if (*c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine));
        }
    }
}

// Each row seeds the store, makes its calls and then compares the stored values with what
// PlayerData returns. With 100 stored and no total, adding 50 must give 150 for both, as the total
// starts from the 100. Near the limit, 2147483000 + 1000 would be 2147484000, so the result is
// held at 2147483647.
TEST_F(PreferencesTest, CurrencyArithmetic) {
    struct Case {
        const char* what;
        // An empty optional leaves the key out of the store, which is a different case from a
        // stored 0.
        std::optional<int> currency, total;
        std::function<void()> act;
        int currencyAfter, totalAfter;
    } cases[] = {
        {"ad payout adds nothing to the total", 100, 400, [] { PlayerData::AddCurrency(250, false); }, 350, 400},
        {"race reward adds to the total", 100, 400, [] { PlayerData::AddCurrency(250, true); }, 350, 650},
        {"no total yet starts it from the currency before the addition", 100, std::nullopt,
         [] { PlayerData::AddCurrency(50, true); }, 150, 150},
        {"deduct with nothing left leaves 0 and still writes both", 0, 0, [] { PlayerData::DeductCurrency(50); }, 0, 0},
        {"deduct before any add keeps the lifetime total", 500, 2000,
         [] {
             // This row loads before it deducts and a later row does not; both must end at 300
             // with the total still 2000.
             PlayerData::LoadCurrency();
             PlayerData::DeductCurrency(200);
         },
         300, 2000},
        {"deduct with the account never loaded reads the store first", 500, 2000, [] { PlayerData::DeductCurrency(200); },
         300, 2000},
        {"a deduct past zero stops at zero", 30, 100, [] { PlayerData::DeductCurrency(200); }, 0, 100},
        {"a reward near the integer limit saturates instead of wrapping", 2147483000, 2147483600,
         [] { PlayerData::AddCurrency(1000, true); }, 2147483647, 2147483647},
        {"a negative stored currency counts as 0", -40, 10, [] { PlayerData::AddCurrency(250, false); }, 250, 10},
        {"an ad payout on the limit keeps it", 2147483647, 5, [] { PlayerData::AddCurrency(250, false); }, 2147483647, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs::DeleteAll();
        if (c.currency) Prefs::SetInt("Currency", *c.currency);
        if (c.total) Prefs::SetInt("TotalCurrency", *c.total);
        c.act();
        // The default of -1 tells a key that was never written from a stored 0, which matters for
        // the rows that must end at 0.
        EXPECT_EQ(Prefs::GetInt("Currency", -1), c.currencyAfter);
        EXPECT_EQ(Prefs::GetInt("TotalCurrency", -1), c.totalAfter);
        // The getters have to agree with the store, so a change made in only one of the two places
        // fails here.
        EXPECT_EQ(PlayerData::Currency(), c.currencyAfter);
        EXPECT_EQ(PlayerData::TotalCurrency(), c.totalAfter);
    }
}

TEST_F(PreferencesTest, FirstStartResetsTheAccountButKeepsEverythingElse) {
    // Three keys that do not belong to the account. They are stored while both currency keys are
    // absent, so a reset that cleared the whole store would be caught below.
    Prefs::SetInt("Privacy", 1);
    Prefs::SetString("_mode", "mode_2");
    Prefs::SetInt("levelLocking", 3);
    LogCapture log;
    // With no currency stored, this call takes the reset path and writes 0 under both keys.
    PlayerData::LoadCurrency();
    EXPECT_TRUE(log.Contains("Player data has been reset."));
    EXPECT_EQ(Prefs::GetInt("Currency", -1), 0);
    EXPECT_EQ(Prefs::GetInt("TotalCurrency", -1), 0);
    EXPECT_EQ(Prefs::GetInt("Privacy"), 1);
    EXPECT_EQ(Prefs::GetString("_mode"), "mode_2");
    EXPECT_EQ(Prefs::GetInt("levelLocking"), 3);

    // A second start finds the account and loads it.
    Prefs::SetInt("Currency", 70);
    // Differs from the currency on purpose, so that mixing up the two keys would show.
    Prefs::SetInt("TotalCurrency", 90);
    PlayerData::LoadCurrency();
    EXPECT_EQ(PlayerData::Currency(), 70);
    EXPECT_EQ(PlayerData::TotalCurrency(), 90);
    EXPECT_EQ(Prefs::GetInt("Currency"), 70) << "loading changes nothing stored";
}

TEST_F(PreferencesTest, UnlockStoresOne) {
    // The argument is itself the preference key; the unlock is stored as the integer 1 under it.
    PlayerData::Unlock("DesertUnlocked");
    EXPECT_EQ(Prefs::GetInt("DesertUnlocked"), 1);
}

}  // namespace racetest
