// Ad scripts as an attacker writes them: every field of the wrong kind or out of range, deep nesting,
// a folder, a FIFO or an unreadable file in place of the script. Each is refused when the script is
// loaded, with the file, the line and the field; the run stops with exit 2 and no JSON line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sdk/SdkRuntime.h"
#include "tests/ads/AdRunSupport.h"
#include "tests/support/Rampline.h"

namespace {

using AdRunSupport::Scratch;

// Feeds script files to Sdk::LoadScript and compares the refusal text with what a table row
// expects. The text goes to disk in a scratch folder, so the path and line in the error are tested
// along with the parsing. Further tests hold the other side, that shipped scripts and limit values
// load, and try paths that are no readable script. The last one starts the game binary and looks
// at its exit code and output.
struct BadScript {
    const char* name;
    std::string text;
    const char* field;   // the field the error names ("" = none)
    // Counted from 1. Zero skips the check; it does not claim that the error names no line, and
    // the same goes for an empty field.
    int line;            // the line it names (0 = none)
    const char* reason;  // part of the reason
};

const BadScript kBadScripts[] = {
    {"an action that is not an object", R"({"actions": [1]})", "actions[0]", 1, "expected an object, found the number 1"},
    {"an action's time of the wrong kind", "{\"actions\": [\n {\"at\": \"soon\", \"do\": \"close\"}]}", "actions[0].at", 2,
     "expected a number of seconds"},
    {"an action's time that is negative", "{\"actions\": [\n\n {\"at\": -1, \"do\": \"close\"}]}", "actions[0].at", 3, "found the number -1"},
    {"an action's time past the limit", R"({"actions": [{"at": 1e300, "do": "close"}]})", "actions[0].at", 1, "to 1e+06"},
    {"an action without a name", R"({"actions": [{"at": 1}]})", "actions[0].do", 0, "missing"},
    {"an unknown action", R"({"actions": [{"do": "explode"}]})", "actions[0].do", 1, "unknown action \"explode\""},
    {"a time scale that is absurd", R"({"actions": [{"do": "timeScale", "arg": 1e308}]})", "actions[0].arg", 1, "a time scale from 0 to 100"},
    {"a time scale that is negative", R"({"actions": [{"do": "timeScale", "arg": -2}]})", "actions[0].arg", 1, "a time scale"},
    {"a privacy answer of the wrong kind", R"({"actions": [{"do": "privacy", "arg": true}]})", "actions[0].arg", 1, "accept or reject"},
    {"a sequence index that is not an integer", R"({"actions": [{"do": "ExecuteSequence_Rewarded", "arg": 0.5}]})", "actions[0].arg", 1,
     "expected an integer"},
    {"a sequence index past int", R"({"actions": [{"do": "ExecuteSequence_Rewarded", "arg": 2147483648}]})", "actions[0].arg", 1,
     "expected an integer"},
    {"a sequence index below int", R"({"actions": [{"do": "ExecuteSequence_Interstitial", "arg": -2147483649}]})", "actions[0].arg", 1,
     "expected an integer"},
    {"a scene name that is not a string", R"({"actions": [{"do": "loadScene", "arg": 3}]})", "actions[0].arg", 1, "expected a string"},
    {"an argument to an action that takes none", R"({"actions": [{"do": "ShowBanner", "arg": {"x": 1}}]})", "actions[0].arg", 1,
     "takes no argument"},
    {"an outcome delay of the wrong kind", "{\"admob\": {\"rewarded\": [{}, \n{\"delay\": [1]}]}}", "admob.rewarded[1].delay", 2,
     "found a list"},
    {"an outcome delay past the limit", R"({"admob": {"banner": [{"delay": 1e7}]}})", "admob.banner[0].delay", 1, "from 0 to 1e+06"},
    {"an outcome that is not an object", R"({"vidnet": {"rewarded": ["fill"]}})", "vidnet.rewarded[0]", 1, "expected an object"},
    {"an outcome's duplicate flag of the wrong kind", R"({"admob": {"interstitial": [{"duplicate": "yes"}]}})",
     "admob.interstitial[0].duplicate", 1, "true or false"},
    {"an outcome's code past int", R"({"admob": {"rewarded": [{"result": "error", "code": 1e12}]}})", "admob.rewarded[0].code", 1,
     "expected an integer"},
    {"an outcome's message of the wrong kind", R"({"admob": {"rewarded": [{"message": null}]}})", "admob.rewarded[0].message", 1,
     "found null"},
    {"an outcome's show of the wrong kind", R"({"admob": {"rewarded": [{"show": 1}]}})", "admob.rewarded[0].show", 1, "ok, fail or refuse"},
    {"an outcome's completion unknown", R"({"vidnet": {"rewarded": [{"completion": "half"}]}})", "vidnet.rewarded[0].completion", 1,
     "found \"half\""},
    {"an outcome field nobody reads", R"({"admob": {"rewarded": [{"delai": 1}]}})", "admob.rewarded[0].delai", 1, "unknown field"},
    {"an initialisation that is a list", R"({"admob": {"init": []}})", "admob.init", 1, "expected an object"},
    {"an initialisation delay of the wrong kind", R"({"vidnet": {"init": {"delay": "1"}}})", "vidnet.init.delay", 1, "seconds"},
    {"a consent delay of the wrong kind", R"({"consent": {"delay": {}}})", "consent.delay", 1, "seconds"},
    {"a consent form answer unknown", R"({"consent": {"form": "maybe"}})", "consent.form", 1, "accept, decline, dismiss or error"},
    {"a native asset name of the wrong kind", R"({"admob": {"nativeRegisterFail": [7]}})", "admob.nativeRegisterFail[0]", 1, "a string"},
    {"a comment that is not a text", R"({"comment": {"deep": 1}})", "comment", 1, "a string"},
    {"a script that is a list", R"([1, 2])", "", 0, "must be a JSON object"},
    {"values nested past the limit", std::string(300, '[') + std::string(300, ']'), "", 0, "nested deeper than 256"},
    {"a hostile action name is quoted with a bound",
     R"({"actions": [{"do": ")" + std::string(100000, 'x') + R"("}]})", "actions[0].do", 1, "(100000 bytes)"},
};

TEST(AdScriptHostile, EachBadFieldIsRefusedWithTheFileTheLineAndTheField) {
    Scratch s;
    const std::string path = s.dir + "/bad.json";
    for (const BadScript& b : kBadScripts) {
        SCOPED_TRACE(b.name);
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before LoadScript reads it. Truncating drops the previous
        // row's text.
        std::ofstream(path, std::ios::trunc) << b.text;
        Sdk::Reset();
        std::string error;
        ASSERT_FALSE(Sdk::LoadScript(path, error));
        EXPECT_EQ(error.rfind(path, 0), 0u) << error;
        if (*b.field) {
            // The closing quote is part of the search, so an error naming actions[0].at does not
            // pass for actions[0].
            EXPECT_NE(error.find("field \"" + std::string(b.field) + "\""), std::string::npos) << error;
        }
        if (b.line > 0) {
            EXPECT_NE(error.find(", line " + std::to_string(b.line) + ","), std::string::npos) << error;
        }
        EXPECT_NE(error.find(b.reason), std::string::npos) << error;
        // Matters for the row whose action name is 100000 bytes long: quoting it whole would break
        // this bound, so the message must shorten it and give the size.
        EXPECT_LT(error.size(), 1000u);
        // The previous (empty) script stays.
        EXPECT_TRUE(Sdk::Script().empty());
    }
}

TEST(AdScriptHostile, EveryShippedScriptIsAccepted) {
    for (const auto& e : std::filesystem::directory_iterator(std::string(RAMPLINE_SOURCE_DIR) + "/tools/ad-scripts")) {
        SCOPED_TRACE(e.path().string());
        std::string error;
        EXPECT_TRUE(Sdk::LoadScript(e.path().string(), error)) << error;
    }
}

// The accepted ends of ranges whose outside the table refuses: time 1e6, time scales 0 and 100,
// and both ends of int. If a limit moves, this script and the matching rows must move together.
TEST(AdScriptHostile, ValuesAtTheLimitsAreAccepted) {
    Scratch s;
    const std::string path = s.dir + "/edge.json";
    std::ofstream(path) << R"({"actions": [{"at": 1e6, "do": "timeScale", "arg": 100}, {"at": 0, "do": "timeScale", "arg": 0},
        {"do": "ExecuteSequence_Rewarded", "arg": -2147483648}, {"do": "ExecuteSequence_Interstitial", "arg": 2147483647}],
        "admob": {"rewarded": [{"watch": -1e6, "code": -2147483648, "delay": 0}]}})";
    std::string error;
    EXPECT_TRUE(Sdk::LoadScript(path, error)) << error;
}

TEST(AdScriptHostile, WhatIsNotAReadableFileIsRefusedWithTheReason) {
    Scratch s;
    const std::string fifo = s.dir + "/fifo", locked = s.dir + "/locked.json", big = s.dir + "/big.json";
    // Opening a FIFO to read normally blocks until a writer appears, and none does here, so a
    // loader that opened it before checking its type could hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Written first and locked after, since an ordinary user could not open a file with mode 0 for
    // writing.
    std::ofstream(locked) << "{}";
    ::chmod(locked.c_str(), 0);
    {
        std::ofstream out(big);
        // The filler alone equals the limit and the JSON around it adds 15 bytes, so the file is
        // just too big. It is otherwise well formed, which leaves size as the ground for refusal.
        out << "{\"comment\": \"" << std::string(Sdk::kMaxScriptBytes, 'x') << "\"}";
    }
    struct Row {
        std::string path;
        const char* reason;
    };
    const bool root = ::geteuid() == 0;  // root reads any file
    const Row rows[] = {
        {s.dir, "not a regular file"},
        {fifo, "not a regular file"},
        {s.dir + "/missing.json", "No such file or directory"},
        {locked, root ? "" : "Permission denied"},
        {big, "bytes is more than the 4194304"},
    };
    for (const Row& r : rows) {
        // An empty reason marks a row that cannot be tested: root can read the locked file, so no
        // refusal is expected.
        if (!*r.reason) continue;
        SCOPED_TRACE(r.path);
        std::string error;
        EXPECT_FALSE(Sdk::LoadScript(r.path, error));
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    }
}

// The game itself: each kind of bad script stops the run with exit 2 and a message, and no JSON line.
TEST(AdScriptHostile, TheGameStopsWithExitTwo) {
    Scratch s;
    const std::string bad = s.dir + "/bad.json";
    std::ofstream(bad) << R"({"actions": [{"do": "timeScale", "arg": 1e300}]})";
    // One script with a value out of range, one path that is a folder and one that does not exist,
    // so content and file errors must both reach the exit code.
    for (const std::string& script : {bad, s.dir, std::string(s.dir + "/none.json")}) {
        SCOPED_TRACE(script);
        RamplineRun run = Rampline("--headless --scene AdsDemo --frames 2 --data-dir " + s.dir + "/data --ad-script " + script);
        EXPECT_EQ(run.code, 2);
        // A discarded value is what nlohmann's parser returns, with exceptions off, for text that
        // is not JSON, so the output must not end in a result line.
        EXPECT_TRUE(LastLine(run.out).is_discarded());
    }
}

}  // namespace
