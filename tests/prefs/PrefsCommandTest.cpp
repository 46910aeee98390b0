// `rampline prefs ...`: reading and editing the store from the command line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/prefs/Prefs.h"
#include "tests/prefs/PrefsFixture.h"
#include "platform/prefs/PrefsCommand.h"

namespace fs = std::filesystem;

namespace {

// Output and errors are kept apart so that a test can require one stream to be empty. The codes
// expected below are 0 for success, 1 for a missing key or a closed store, and 2 for bad usage or
// an unreadable value.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

class PrefsCommandTest : public PrefsFixture {
  protected:
    // The base SetUp runs before path_ is used. If the store fails to open, the fatal assertion
    // keeps the test body from running.
    void SetUp() override {
        PrefsFixture::SetUp();
        ASSERT_TRUE(Prefs::Open(path_));
    }
    // Runs the command in this process, so tests can mix it with direct Prefs calls on the same
    // store. The arguments start at the subcommand, without the program name or "prefs".
    static Outcome Run(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int code = RunPrefsCommand(args, out, err);
        return {code, out.str(), err.str()};
    }
};

TEST_F(PrefsCommandTest, SetStoresTheKindAndGetPrintsItBack) {
    struct Case {
        std::vector<std::string> set;
        PrefKind kind;
        std::string printed;
    };
    // The integers include both ends of the 32-bit range, and 1e-45 is the smallest positive
    // float, a denormal. In the Flag case the first "--int" stands in the value's place, so it
    // must be stored as text and only the last argument picks the kind.
    const std::vector<Case> cases = {
        {{"set", "Laps", "3", "--int"}, PrefKind::Int, "3"},
        {{"set", "Opponents", "-2147483648", "--int"}, PrefKind::Int, "-2147483648"},
        {{"set", "Currency", "2147483647", "--int"}, PrefKind::Int, "2147483647"},
        {{"set", "MasterVolume", "0.1", "--float"}, PrefKind::Float, "0.1"},
        {{"set", "BestTimeFloatHarbour", "83.456", "--float"}, PrefKind::Float, "83.456"},
        {{"set", "Tiny", "1e-45", "--float"}, PrefKind::Float, "1e-45"},
        {{"set", "PlayerName", "Ann Lee", "--string"}, PrefKind::String, "Ann Lee"},
        {{"set", "Flag", "--int", "--string"}, PrefKind::String, "--int"},
        {{"set", "Blank", "", "--string"}, PrefKind::String, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set[1]);
        const Outcome set = Run(c.set);
        EXPECT_EQ(set.code, 0) << set.err;
        EXPECT_EQ(set.out, "");
        EXPECT_FALSE(Prefs::HasPendingWrites()) << "set must flush before it returns";
        // Find returns an optional, so this must stop the test before the next line dereferences
        // an absent value.
        ASSERT_TRUE(Prefs::Find(c.set[1]).has_value());
        EXPECT_EQ(Prefs::Find(c.set[1])->kind, c.kind);
        const Outcome get = Run({"get", c.set[1]});
        EXPECT_EQ(get.code, 0);
        // Floats must print in short form: 0.1, not the longer 0.100000001 that also names the
        // same float.
        EXPECT_EQ(get.out, c.printed + "\n");
    }
    // What get printed for a float reads back as the same float.
    EXPECT_EQ(Prefs::GetFloat("MasterVolume"), 0.1f);
    EXPECT_EQ(Prefs::GetFloat("BestTimeFloatHarbour"), 83.456f);
    Reopen();
    // Each case uses its own key, so exactly one entry per case must survive the reopen.
    EXPECT_EQ(Prefs::All().size(), cases.size());
}

TEST_F(PrefsCommandTest, SetReplacesAKeyOfAnotherKind) {
    ASSERT_EQ(Run({"set", "PlayerVehicle", "2", "--int"}).code, 0);
    ASSERT_EQ(Run({"set", "PlayerVehicle", "Roadster", "--string"}).code, 0);
    // The single line shows that the string took the integer's place; one key never holds two
    // kinds side by side.
    EXPECT_EQ(Run({"list"}).out, "PlayerVehicle\tstring\tRoadster\n");
}

TEST_F(PrefsCommandTest, ListPrintsEveryKeySortedOneLineEach) {
    Prefs::SetString("_mode", "mode_2");
    Prefs::SetFloat("MasterVolume", 0.5f);
    Prefs::SetInt("Currency", 250);
    // Tab separates the fields and newline ends an entry, so both must be escaped inside a value.
    // The backslash is doubled so that a literal one can't be mistaken for the start of an escape.
    Prefs::SetString("Note", "two\nlines\tand a \\");
    const Outcome list = Run({"list"});
    EXPECT_EQ(list.code, 0);
    // The order is by byte value, not by insertion: "_" sorts after the capital letters, so
    // "_mode" comes last.
    EXPECT_EQ(list.out,
              "Currency\tint\t250\n"
              "MasterVolume\tfloat\t0.5\n"
              "Note\tstring\ttwo\\nlines\\tand a \\\\\n"
              "_mode\tstring\tmode_2\n");
    Prefs::DeleteAll();
    EXPECT_EQ(Run({"list"}).out, "");
}

TEST_F(PrefsCommandTest, DeleteAndDeleteAllFlush) {
    Prefs::SetInt("Laps", 3);
    Prefs::SetInt("Opponents", 5);
    Prefs::SetInt("Privacy", 1);
    // Starting with nothing pending means the later HasPendingWrites checks speak only for the
    // command's own edit.
    Prefs::Flush();

    EXPECT_EQ(Run({"delete", "Laps"}).code, 0);
    EXPECT_FALSE(Prefs::HasKey("Laps"));
    EXPECT_FALSE(Prefs::HasPendingWrites());
    // Reopening shows that the deletion reached the file and not just memory, and that the
    // neighbouring key was left alone.
    Reopen();
    EXPECT_FALSE(Prefs::HasKey("Laps"));
    EXPECT_TRUE(Prefs::HasKey("Opponents"));

    EXPECT_EQ(Run({"delete-all"}).code, 0);
    EXPECT_FALSE(Prefs::HasPendingWrites());
    Reopen();
    EXPECT_TRUE(Prefs::All().empty());
}

TEST_F(PrefsCommandTest, RejectedCommandsChangeNothing) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string errorMentions;
    };
    // Numbers must parse as a whole, so "12x", " 4" and "0.5f" fail rather than being cut short.
    // 2147483648 and -2147483649 lie one past the integer range, and 1e39 is above the largest
    // float, about 3.4e38.
    const std::vector<Case> cases = {
        {{}, 2, "usage"},
        {{"frobnicate"}, 2, "usage"},
        {{"list", "extra"}, 2, "usage"},
        {{"get"}, 2, "usage"},
        {{"get", "Laps", "Opponents"}, 2, "usage"},
        {{"get", "Missing"}, 1, "Missing"},
        {{"get", "laps"}, 1, "laps"},  // keys are case-sensitive
        {{"set", "Laps", "4"}, 2, "usage"},
        {{"set", "Laps", "4", "--bool"}, 2, "usage"},
        {{"set", "Laps", "4", "--int", "--string"}, 2, "usage"},
        {{"set", "Laps", "12x", "--int"}, 2, "12x"},
        {{"set", "Laps", " 4", "--int"}, 2, " 4"},
        {{"set", "Laps", "", "--int"}, 2, "integer"},
        {{"set", "Laps", "4.0", "--int"}, 2, "4.0"},
        {{"set", "Laps", "0x10", "--int"}, 2, "0x10"},
        {{"set", "Laps", "2147483648", "--int"}, 2, "2147483648"},
        {{"set", "Laps", "-2147483649", "--int"}, 2, "-2147483649"},
        {{"set", "Laps", "fast", "--float"}, 2, "fast"},
        {{"set", "Laps", "0.5f", "--float"}, 2, "0.5f"},
        {{"set", "Laps", "inf", "--float"}, 2, "inf"},
        {{"set", "Laps", "-inf", "--float"}, 2, "-inf"},
        {{"set", "Laps", "nan", "--float"}, 2, "nan"},
        {{"set", "Laps", "1e39", "--float"}, 2, "1e39"},
        {{"set", "Laps", "", "--float"}, 2, "float"},
        {{"delete"}, 2, "usage"},
        {{"delete", "Missing"}, 1, "Missing"},
        {{"delete-all", "now"}, 2, "usage"},
    };
    // No rejected value reads as 3, even in part ("12x" would give 12, "4.0" would give 4), so any
    // write that slipped through would show. The flush makes a pending write afterwards the
    // command's doing.
    Prefs::SetInt("Laps", 3);
    Prefs::Flush();
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.errorMentions), std::string::npos) << r.err;
        // The count also catches a failed get or delete that creates the missing key.
        ASSERT_EQ(Prefs::All().size(), 1u);
        EXPECT_EQ(Prefs::GetInt("Laps"), 3);
        EXPECT_FALSE(Prefs::HasPendingWrites());
    }
}

TEST_F(PrefsCommandTest, EditsNeedAnOpenStore) {
    Prefs::Close();
    // These arguments are valid, so the failure comes from the closed store alone and gives code
    // 1, not the usage code 2.
    const Outcome r = Run({"set", "Laps", "3", "--int"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("not open"), std::string::npos) << r.err;
    EXPECT_FALSE(Prefs::HasKey("Laps"));
}

}  // namespace
