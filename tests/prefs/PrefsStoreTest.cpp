// The preference store's contract with the game: every key's name and default, the three kinds, wrong-kind
// reads, persistence, pending writes and the in-memory fallback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ads/AdPrefKeys.h"
#include "game/GamePrefKeys.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "presentation/PresentationPrefKeys.h"
#include "race/RacePrefKeys.h"
#include "tests/prefs/PrefsFixture.h"
#include "vehicles/VehiclePrefKeys.h"

namespace fs = std::filesystem;

namespace {

// Exercises the preference store through its static Prefs interface, against real files in the
// fixture's scratch folder. The fixture does not open the store, so a test that needs one calls
// Prefs::Open itself, and TearDown closes whatever is left open. Values usually travel as
// PrefEntry: Store writes one, Prefs::Find or Prefs::All reads it back, and ExpectSame compares
// kind and value. Calling Reopen in between closes the store, which commits, and then loads from
// the file, so later reads prove what was persisted. LogCapture objects count what is logged from
// the point where they are created, which makes their position in a test matter. The key name and
// default path tests need no store and use no fixture.
class PrefsStoreTest : public PrefsFixture {};

// Picks the setter from the entry's kind, so one loop can write a table of mixed kinds. Only the
// value field that belongs to the kind is read.
void Store(const PrefEntry& e) {
    switch (e.kind) {
        case PrefKind::Int:
            Prefs::SetInt(e.key, e.intValue);
            break;
        case PrefKind::Float:
            Prefs::SetFloat(e.key, e.floatValue);
            break;
        case PrefKind::String:
            Prefs::SetString(e.key, e.stringValue);
            break;
    }
}

// Exact equality: floats compare by bit pattern (so -0.0 differs from 0.0), except that any NaN matches a
// NaN, since only NaN-ness is kept.
void ExpectSame(const PrefEntry& want, const std::optional<PrefEntry>& got) {
    // A fatal check here leaves only this helper, not the calling test. It has to come first
    // because the lines below dereference the optional.
    ASSERT_TRUE(got.has_value()) << want.key;
    EXPECT_EQ(got->key, want.key);
    // Fatal as well: with differing kinds the switch would compare a value field that the stored
    // entry does not use.
    ASSERT_EQ(got->kind, want.kind) << want.key;
    switch (want.kind) {
        case PrefKind::Int:
            EXPECT_EQ(got->intValue, want.intValue) << want.key;
            break;
        case PrefKind::Float:
            if (std::isnan(want.floatValue)) {
                EXPECT_TRUE(std::isnan(got->floatValue)) << want.key;
            } else {
                // With == the two zeros would pass as equal, but their bits differ: 0.0f is
                // 0x00000000 and -0.0f is 0x80000000.
                EXPECT_EQ(std::bit_cast<uint32_t>(got->floatValue), std::bit_cast<uint32_t>(want.floatValue))
                    << want.key << ": " << got->floatValue << " != " << want.floatValue;
            }
            break;
        case PrefKind::String:
            EXPECT_EQ(got->stringValue, want.stringValue) << want.key;
            break;
    }
}

using Value = std::variant<std::monostate, int32_t, float, std::string>;

// One key of the game: its name as PrefKeys builds it, the same name written out (so a typo in PrefKeys
// shows), the default its readers pass (none when they test presence instead) and what they get on a
// fresh install.
struct KeyContract {
    std::string key;
    std::string spelled;
    // The alternative held selects the getter in the loop below: int32_t for GetInt, float for
    // GetFloat, std::string for GetString. With std::monostate nothing is read.
    Value readWith;
    // Must hold the same alternative as readWith, because variants holding different alternatives
    // are unequal: an int 1 here would not match a float 1.0f read from the store.
    Value freshValue;
};

// Walks one table of keys over a store that has just been created, checking for each key its
// spelling, its absence and the value a reader receives.
TEST_F(PrefsStoreTest, FreshStoreGivesEveryReaderItsDefault) {
    using namespace PrefKeys;
    // Used in both value columns of a row. No getter runs for such a key, so the result stays at
    // std::monostate and equals the expected value.
    const std::monostate presenceTested;
    const std::vector<KeyContract> keys = {
        {Mode.name, "_mode", std::string(Mode.defaultValue), std::string("mode_1")},
        {Mode1Level.name, "mode_1_level", Mode1Level.defaultValue, 0},
        {Mode2Level.name, "mode_2_level", Mode2Level.defaultValue, 0},
        // Only level button 0 of each mode is usable.
        {Mode1LevelUnlock.name, "mode_1_level_unlock", Mode1LevelUnlock.defaultValue, 0},
        {Mode2LevelUnlock.name, "mode_2_level_unlock", Mode2LevelUnlock.defaultValue, 0},
        // The race reads it as a name when present; the ramp level reads it as an integer with default 0.
        {PlayerVehicle.name, "PlayerVehicle", 0, 0},
        {PlayerName.name, "PlayerName", std::string(PlayerName.defaultValue), std::string("")},
        {RaceType.name, "RaceType", presenceTested, presenceTested},
        {AiDifficulty.name, "AiDifficulty", presenceTested, presenceTested},
        {Opponents.name, "Opponents", presenceTested, presenceTested},
        {Laps.name, "Laps", presenceTested, presenceTested},
        // Absent currency is what starts the first-run reset.
        {Currency.name, "Currency", presenceTested, presenceTested},
        // Read with the current currency as the default.
        {TotalCurrency.name, "TotalCurrency", 250, 250},
        // Track 0 is unlocked.
        {LevelLocking.name, "levelLocking", LevelLocking.defaultValue, 0},
        {FirstPosCount.name, "FIRSTPOS_COUNT", presenceTested, presenceTested},
        {CarsUnlockedCount.name, "CARSUNLOCKED_COUNT", presenceTested, presenceTested},
        {SelectedVehicle.name, "SelectedVehicle", SelectedVehicle.defaultValue, 0},
        {UnlockedKey("Roadster").name, "RoadsterUnlocked", 0, 0},
        {BodyColorKey(3, "Roadster").name, "BodyColor3Roadster", 0, 0},
        {VehicleRimKey(12, "Roadster").name, "VehicleRim12Roadster", 0, 0},
        {CurrentBodyColorKey("Roadster").name, "CurrentBodyColorRoadster", presenceTested, presenceTested},
        {CurrentRimKey("Roadster").name, "CurrentRimRoadster", presenceTested, presenceTested},
        {BestTimeKey("Harbour").name, "BestTimeHarbour", std::string(NoBestTime), std::string("--:--:--")},
        {BestTimeFloatKey("Harbour").name, "BestTimeFloatHarbour", presenceTested, presenceTested},
        {GraphicLevel.name, "GraphicLevel", presenceTested, presenceTested},
        // Volume 1.0, music on, touch steering, auto drive on, auto acceleration off.
        {MasterVolume.name, "MasterVolume", MasterVolume.defaultValue, 1.0f},
        {SoundOn.name, "SOUND_ON", SoundOn.defaultValue, 1},
        {MobileControlType.name, "MobileControlType", std::string(MobileControlType.defaultValue),
         std::string("Touch")},
        {AutoAcceleration.name, "AutoAcceleration", std::string(AutoAcceleration.defaultValue),
         std::string("")},
        {SteerControl.name, "SteerControl", SteerControl.defaultValue, 0},
        {AutoMode.name, "AUTO_MODE", AutoMode.defaultValue, 1},
        {RateUsCounter.name, "RATEUS_COUNTER", RateUsCounter.defaultValue, 0},
        {RateUsCompleted.name, "RATEUS_COMPLETED", RateUsCompleted.defaultValue, 0},
        {Privacy.name, "Privacy", Privacy.defaultValue, 0},
        {AdmobGdpr.name, "AdmobGdpr", presenceTested, presenceTested},
        {GdprPenal.name, "GDPRPenal", presenceTested, presenceTested},
    };

    ASSERT_TRUE(Prefs::Open(path_));
    // Created after Open so that only lines caused by the lookups and reads below are counted.
    LogCapture log;
    for (const KeyContract& k : keys) {
        SCOPED_TRACE(k.spelled);
        EXPECT_EQ(k.key, k.spelled);
        EXPECT_FALSE(Prefs::HasKey(k.key));
        // Starts out as std::monostate. At most one of the three branches below runs, since
        // readWith holds a single alternative.
        Value read;
        if (auto* d = std::get_if<int32_t>(&k.readWith)) read = Prefs::GetInt(k.key, *d);
        if (auto* d = std::get_if<float>(&k.readWith)) read = Prefs::GetFloat(k.key, *d);
        if (auto* d = std::get_if<std::string>(&k.readWith)) read = Prefs::GetString(k.key, *d);
        EXPECT_TRUE(read == k.freshValue);
    }
    // Asking for an absent key is normal and must log nothing at any level, unlike reading a key
    // of another kind.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_STREQ(PrefKeys::RateUsCounter.name, "RATEUS_COUNTER");
    EXPECT_STREQ(PrefKeys::RateUsCompleted.name, "RATEUS_COMPLETED");
}

// The match on "mode_1" is exact and case-sensitive: both "Mode_1" and the empty string end up
// with the mode_2 keys.
TEST(PrefKeysTest, ModeSelectsItsLevelKeys) {
    using namespace PrefKeys;
    struct Case {
        const char* mode;
        const char* level;
        const char* unlock;
    };
    // Every mode other than "mode_1" reads the stunt keys.
    for (const Case& c : {Case{"mode_1", "mode_1_level", "mode_1_level_unlock"},
                          Case{"mode_2", "mode_2_level", "mode_2_level_unlock"},
                          Case{"", "mode_2_level", "mode_2_level_unlock"},
                          Case{"Mode_1", "mode_2_level", "mode_2_level_unlock"}}) {
        // These names are C strings, so the characters have to be compared; EXPECT_EQ would
        // compare the pointers.
        EXPECT_STREQ(LevelKeyFor(c.mode).name, c.level) << c.mode;
        EXPECT_STREQ(LevelUnlockKeyFor(c.mode).name, c.unlock) << c.mode;
    }
    // Key builders join their parts as given: a negative index keeps its sign, and an empty
    // vehicle name leaves the bare suffix.
    EXPECT_EQ(BodyColorKey(-1, "Van").name, "BodyColor-1Van");
    EXPECT_EQ(UnlockedKey("").name, "Unlocked");
}

// Checks every entry twice: through Find straight after the writes, and through All once the store
// has been closed and loaded again.
TEST_F(PrefsStoreTest, ValuesRoundTripExactlyThroughTheFile) {
    // Keys must be distinct, or the map built below would hold fewer entries than this list and
    // keep the first duplicate while the store keeps the last. The text with an embedded NUL
    // passes its length, 6 + 1 + 5 = 12, because construction from the literal alone would stop at
    // the NUL.
    const std::vector<PrefEntry> entries = {
        PrefEntry::Int("zero", 0),
        PrefEntry::Int("minusOne", -1),
        PrefEntry::Int("int32Min", std::numeric_limits<int32_t>::min()),
        PrefEntry::Int("int32Max", std::numeric_limits<int32_t>::max()),
        PrefEntry::Float("tenth", 0.1f),
        PrefEntry::Float("third", 1.0f / 3.0f),
        PrefEntry::Float("negativeZero", -0.0f),
        PrefEntry::Float("smallestNormal", std::numeric_limits<float>::min()),
        PrefEntry::Float("smallestDenormal", std::numeric_limits<float>::denorm_min()),
        PrefEntry::Float("largest", std::numeric_limits<float>::max()),
        PrefEntry::Float("lowest", std::numeric_limits<float>::lowest()),
        PrefEntry::Float("infinity", std::numeric_limits<float>::infinity()),
        PrefEntry::Float("minusInfinity", -std::numeric_limits<float>::infinity()),
        PrefEntry::Float("whole", 16777216.0f),
        PrefEntry::Float("nan", std::numeric_limits<float>::quiet_NaN()),
        PrefEntry::String("empty", ""),
        PrefEntry::String("quotes", "it's \"quoted\""),
        PrefEntry::String("statements", "'; DELETE FROM prefs; --"),
        PrefEntry::String("unicode", "Größe 日本 🏁"),
        PrefEntry::String("controls", "tab\there\nnext line\r"),
        PrefEntry::String("embeddedNul", std::string("before\0after", 12)),
        PrefEntry::String("long", std::string(100000, 'x')),
        // Keys are bound the same way as values.
        PrefEntry::Int("Robert'); DROP TABLE prefs; --", 7),
        PrefEntry::Int("key with \"quotes\" and ; semicolons", 8),
        PrefEntry::Int("ключ", 9),
        PrefEntry::Int("", 10),
        PrefEntry::Int("Case", 11),
        PrefEntry::Int("case", 12),
    };
    ASSERT_TRUE(Prefs::Open(path_));
    for (const PrefEntry& e : entries) Store(e);
    // No flush has been requested yet, so this covers values that are set but not explicitly
    // committed.
    for (const PrefEntry& e : entries) ExpectSame(e, Prefs::Find(e.key));

    LogCapture log;
    Reopen();
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // The map sorts by std::string order, which compares bytes: the empty key comes first, "Case"
    // precedes "case", and the Cyrillic key follows the ASCII ones. Prefs::All has to return the
    // same order for the pairwise walk below to match.
    std::map<std::string, PrefEntry> want;
    for (const PrefEntry& e : entries) want.emplace(e.key, e);
    const std::vector<PrefEntry> all = Prefs::All();
    // Fatal because the walk below advances a map iterator once per returned entry and would run
    // past the end if the store returned more.
    ASSERT_EQ(all.size(), want.size());
    auto expected = want.begin();
    for (const PrefEntry& got : all) ExpectSame((expected++)->second, got);  // and in key order
}

// Gives one fixed value per kind: 42, 4.5 and "forty-two". They must stay different from the
// defaults in ReadGivesDefault (-7, -7.5 and "fallback"), or a successful read would look like a
// fallback.
PrefEntry Sample(PrefKind kind, const std::string& key) {
    switch (kind) {
        case PrefKind::Int:
            return PrefEntry::Int(key, 42);
        case PrefKind::Float:
            return PrefEntry::Float(key, 4.5f);
        case PrefKind::String:
            return PrefEntry::String(key, "forty-two");
    }
    // Reached only for a kind outside the three enumerators handled above; the function still has
    // to return an entry.
    return {};
}

// Reads `key` as `kind` with a default no sample value equals, and says whether the default came back.
bool ReadGivesDefault(PrefKind kind, const std::string& key) {
    switch (kind) {
        case PrefKind::Int:
            return Prefs::GetInt(key, -7) == -7;
        case PrefKind::Float:
            return Prefs::GetFloat(key, -7.5f) == -7.5f;
        case PrefKind::String:
            return Prefs::GetString(key, "fallback") == "fallback";
    }
    return false;
}

// The six rows are all the mismatched pairs of three kinds, 3 x 2. They share one open store, each
// under its own key.
TEST_F(PrefsStoreTest, ReadingAnotherKindGivesTheDefaultAndOneWarning) {
    struct Case {
        PrefKind stored;
        PrefKind read;
        const char* storedName;
        const char* readName;
    };
    const Case cases[] = {
        {PrefKind::String, PrefKind::Int, "string", "int"},  // "PlayerVehicle" as the ramp level reads it
        {PrefKind::String, PrefKind::Float, "string", "float"},
        {PrefKind::Int, PrefKind::Float, "int", "float"},
        {PrefKind::Int, PrefKind::String, "int", "string"},
        {PrefKind::Float, PrefKind::Int, "float", "int"},
        {PrefKind::Float, PrefKind::String, "float", "string"},
    };
    ASSERT_TRUE(Prefs::Open(path_));
    for (const Case& c : cases) {
        // Builds a separate key per pair, such as "Stored_string_read_int", so no case sees a
        // value left by another.
        const std::string key = std::string("Stored_") + c.storedName + "_read_" + c.readName;
        SCOPED_TRACE(key);
        const PrefEntry stored = Sample(c.stored, key);
        Store(stored);
        // Created after Store, so the count of one below belongs to the mismatched read alone.
        LogCapture log;
        EXPECT_TRUE(ReadGivesDefault(c.read, key));
        // Fatal because the next line indexes the first captured line.
        ASSERT_EQ(log.lines().size(), 1u);
        const LogLine& line = log.lines()[0];
        EXPECT_EQ(line.level, LogLevel::Warning);
        EXPECT_NE(line.text.find('"' + key + '"'), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(c.storedName), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(c.readName), std::string::npos) << line.text;
        // The stored value is untouched and still reads as its own kind, quietly.
        ExpectSame(stored, Prefs::Find(key));
        // False means that the sample itself came back rather than the default.
        EXPECT_FALSE(ReadGivesDefault(c.stored, key));
        // The count still includes the warning from the mismatched read, so staying at one shows
        // that Find and the matching read added nothing.
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

TEST_F(PrefsStoreTest, WritingAnotherKindReplacesTheKind) {
    ASSERT_TRUE(Prefs::Open(path_));
    Prefs::SetString("PlayerVehicle", "Roadster");
    // Commits the string first, so the integer has to replace a value already in the file and not
    // just a pending one.
    Prefs::Flush();
    Prefs::SetInt("PlayerVehicle", 2);
    ExpectSame(PrefEntry::Int("PlayerVehicle", 2), Prefs::Find("PlayerVehicle"));
    Reopen();
    ExpectSame(PrefEntry::Int("PlayerVehicle", 2), Prefs::Find("PlayerVehicle"));
    // Changing the kind must replace the entry under its key, not add a second one beside it.
    EXPECT_EQ(Prefs::All().size(), 1u);
    // 2 and 2.0f are numerically equal but differ in kind, so this has to count as a change. If it
    // were skipped as already stored, the reopened store would still return the integer.
    Prefs::SetFloat("PlayerVehicle", 2.0f);
    Reopen();
    ExpectSame(PrefEntry::Float("PlayerVehicle", 2.0f), Prefs::Find("PlayerVehicle"));
}

TEST_F(PrefsStoreTest, DeletionsPersistAndDeleteAllEmptiesTheStore) {
    // Created before Open and checked at the end, so it covers every step of the test, including
    // the deletion of a key that was never written.
    LogCapture log;
    ASSERT_TRUE(Prefs::Open(path_));
    Prefs::SetInt("Currency", 100);
    Prefs::SetString("_mode", "mode_2");
    Prefs::SetInt("Privacy", 1);
    // Puts the three keys in the file, so the deletion that follows has to remove a committed
    // entry.
    Prefs::Flush();
    Prefs::DeleteKey("_mode");
    Prefs::DeleteKey("NeverWritten");
    EXPECT_FALSE(Prefs::HasKey("_mode"));
    Reopen();
    EXPECT_TRUE(Prefs::HasKey("Currency"));
    EXPECT_TRUE(Prefs::HasKey("Privacy"));
    EXPECT_FALSE(Prefs::HasKey("_mode"));

    // The currency reset: everything goes, then the currency is written again in the same transaction.
    Prefs::DeleteAll();
    // The deletion shows at once, before anything is committed.
    EXPECT_TRUE(Prefs::All().empty());
    EXPECT_FALSE(Prefs::HasKey("Privacy"));
    Prefs::SetInt("Currency", 0);
    Reopen();
    const std::vector<PrefEntry> all = Prefs::All();
    ASSERT_EQ(all.size(), 1u);
    ExpectSame(PrefEntry::Int("Currency", 0), all[0]);

    // A key deleted and written again before a commit holds the new value.
    Prefs::DeleteAll();
    Prefs::SetInt("Privacy", 1);
    Prefs::DeleteKey("Privacy");
    Prefs::SetInt("Privacy", 2);
    Reopen();
    ASSERT_EQ(Prefs::All().size(), 1u);
    EXPECT_EQ(Prefs::GetInt("Privacy"), 2);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(PrefsStoreTest, PendingWritesLastUntilFlushOrClose) {
    ASSERT_TRUE(Prefs::Open(path_));
    EXPECT_FALSE(Prefs::HasPendingWrites());
    Prefs::SetInt("Laps", 3);
    EXPECT_TRUE(Prefs::HasPendingWrites());
    Prefs::Flush();
    EXPECT_FALSE(Prefs::HasPendingWrites());

    // Writing what is already stored, or deleting what is absent, leaves nothing to commit.
    Prefs::SetInt("Laps", 3);
    Prefs::DeleteKey("Opponents");
    EXPECT_FALSE(Prefs::HasPendingWrites());
    // Stores positive zero, then writes negative zero over it. The two are equal under ==, yet the
    // second write must be pending, so the check for an unchanged value has to tell their bits
    // apart.
    Prefs::SetFloat("MasterVolume", 0.0f);
    Prefs::Flush();
    Prefs::SetFloat("MasterVolume", -0.0f);
    EXPECT_TRUE(Prefs::HasPendingWrites());
    Prefs::Flush();
    Prefs::DeleteKey("Laps");
    EXPECT_TRUE(Prefs::HasPendingWrites());

    // Close commits what is pending.
    Prefs::SetString("PlayerName", "Ann");
    // Commits both pending changes, the new name and the earlier deletion of "Laps"; the last two
    // checks look for one each.
    Reopen();
    EXPECT_FALSE(Prefs::HasPendingWrites());
    EXPECT_EQ(Prefs::GetString("PlayerName"), "Ann");
    EXPECT_FALSE(Prefs::HasKey("Laps"));
}

TEST_F(PrefsStoreTest, OpenCreatesTheFoldersOfItsPath) {
    const std::string nested = dir_ + "/a/b/c/prefs.db";
    ASSERT_TRUE(Prefs::Open(nested));
    EXPECT_TRUE(Prefs::IsOpen());
    EXPECT_EQ(Prefs::Path(), nested);
    // Checked while the store is open and before any key is set: opening alone creates the file.
    EXPECT_TRUE(fs::is_regular_file(nested));
    Prefs::Close();
    EXPECT_FALSE(Prefs::IsOpen());
    Prefs::Close();  // closing twice is harmless
}

// A failed Open returns false but leaves the setters, getters and deletions working on values held
// in memory.
TEST_F(PrefsStoreTest, WithoutAWritablePlaceTheStoreLivesInMemoryForTheRun) {
    // A regular file where the store's folder should be: nothing can be created below it, even as root.
    const std::string blocker = dir_ + "/blocker";
    // The temporary stream is destroyed at the end of this statement, so the text is written and
    // the file closed before Open meets it.
    std::ofstream(blocker) << "not a folder";
    const std::string path = blocker + "/prefs.db";

    LogCapture log;
    EXPECT_FALSE(Prefs::Open(path));
    EXPECT_FALSE(Prefs::IsOpen());
    EXPECT_TRUE(log.Contains(LogLevel::Error, path));

    Prefs::SetInt("Currency", 500);
    Prefs::SetString("_mode", "mode_2");
    EXPECT_EQ(Prefs::GetInt("Currency"), 500);
    EXPECT_EQ(Prefs::GetString("_mode", "mode_1"), "mode_2");
    EXPECT_EQ(Prefs::All().size(), 2u);
    Prefs::DeleteKey("Currency");
    EXPECT_FALSE(Prefs::HasKey("Currency"));
    EXPECT_FALSE(Prefs::HasPendingWrites());  // there is nowhere to commit to
    // With no file behind the store, a flush must neither fail nor drop the values in memory.
    Prefs::Flush();
    EXPECT_EQ(Prefs::GetString("_mode"), "mode_2");
    // "not a folder" is 12 bytes long, so an unchanged size shows that nothing was written over
    // the blocking file.
    EXPECT_EQ(fs::file_size(blocker), 12u);

    // Opening a usable path afterwards starts from that file, not from the memory of the run.
    ASSERT_TRUE(Prefs::Open(path_));
    // "_mode" was still held in memory just before this Open, and it must not carry over into the
    // new file.
    EXPECT_TRUE(Prefs::All().empty());
}

// Sets or unsets an environment variable for the life of the object.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copies the text before the variable is changed, since a pointer returned by getenv may
        // not stay valid after setenv or unsetenv.
        if (const char* old = getenv(name)) old_ = old;
        // A null value removes the variable, while an empty string sets it to empty; the path test
        // uses both for XDG_DATA_HOME.
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Restores the earlier state, which matters because the environment is shared by the whole
    // process and later tests would see a leftover value.
    ~EnvVar() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    // Empty when the variable was not set at all, which is distinct from holding an empty string:
    // the first is undone by unsetting, the second by setting it to empty again.
    std::optional<std::string> old_;
};

TEST(PrefsDefaultPathTest, FollowsDataDirThenXdgThenHome) {
    struct Case {
        // An empty string here makes the lookup fall through to the environment.
        const char* dataDir;
        const char* xdgDataHome;  // null: unset
        const char* home;
        const char* expected;
    };
    // A data directory receives prefs.db directly, with one slash whether or not it ends in one,
    // whereas the XDG and HOME locations gain a rampline subfolder. An XDG_DATA_HOME that is set
    // but empty counts as unset.
    const Case cases[] = {
        {"/srv/rampline", "/xdg", "/home/ann", "/srv/rampline/prefs.db"},
        {"/srv/rampline/", "/xdg", "/home/ann", "/srv/rampline/prefs.db"},
        {"", "/xdg", "/home/ann", "/xdg/rampline/prefs.db"},
        {"", nullptr, "/home/ann", "/home/ann/.local/share/rampline/prefs.db"},
        {"", "", "/home/ann", "/home/ann/.local/share/rampline/prefs.db"},
        // A relative XDG_DATA_HOME is not valid and is ignored.
        {"", "relative/data", "/home/ann", "/home/ann/.local/share/rampline/prefs.db"},
    };
    for (const Case& c : cases) {
        // Both guards end with the loop body, so each row starts from the environment the process
        // had before the test.
        EnvVar xdg("XDG_DATA_HOME", c.xdgDataHome);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(Prefs::DefaultPath(c.dataDir), c.expected)
            << "dataDir=" << c.dataDir << " XDG_DATA_HOME=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
    }
}

}  // namespace
