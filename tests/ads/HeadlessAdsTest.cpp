// The fault scripts in tools/ad-scripts, run as the player would run them: headless, as Android, with
// the SDK log. The JSON line says what was paid and shown; the log proves that no network was asked
// for anything before consent was settled and the privacy panel answered.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/ads/AdRunSupport.h"
#include "tests/support/Rampline.h"

using nlohmann::json;

namespace {

// One row per fault script, holding the totals its run must report. The currency column repeats
// the reward count at 250 each, so a reward that is counted but not credited, or credited twice,
// still fails.
struct Case {
    const char* script;
    int rewards;    // rewards paid exactly this often
    int fallbacks;  // sequences that moved on to the next network
    bool gateOpen;  // consent settled and the panel answered
    int currency;
};

// Each name is both a file in tools/ad-scripts and, with hyphens replaced, a test name. A fallback
// does not imply a reward: the skipped video moves on once and pays 0, while the early close
// neither moves on nor pays.
const Case kCases[] = {
    {"rewarded-fallback-nofill", 1, 1, true, 250},
    {"rewarded-show-fails", 1, 1, true, 250},
    {"rewarded-vidnet-skipped", 0, 1, true, 0},
    {"rewarded-early-close", 0, 0, true, 0},
    {"rewarded-slow-load", 1, 1, true, 250},
    {"duplicate-callbacks", 1, 0, true, 250},
    {"double-tap", 1, 0, true, 250},
    {"interstitial-fallback", 0, 1, true, 0},
    {"consent-declined", 1, 0, true, 250},
    {"consent-dismissed", 0, 0, false, 0},
    {"privacy-unanswered", 0, 0, false, 0},
    {"app-open", 0, 0, true, 0},
    {"init-lost", 0, 0, true, 0},
    {"sequence-out-of-range", 0, 0, true, 0},
    {"scene-change", 1, 0, true, 250},
};

using AdRunSupport::IsRequest;
using AdRunSupport::ReadLog;
using AdRunSupport::SettlesConsent;

class Scratch : public AdRunSupport::Scratch {
public:
    Scratch() : AdRunSupport::Scratch("rl-adrun-") {}
};

// The data directory and the log are the only paths that vary for a given script, so two runs of
// it can be compared.
std::string Command(const std::string& script, const std::string& dataDir, const std::string& log) {
    return "--headless --platform android --scene AdsDemo --seconds 25 --data-dir " + dataDir + " --ad-script " +
           std::string(RAMPLINE_SOURCE_DIR) + "/tools/ad-scripts/" + script + ".json --ad-log " + log;
}

}  // namespace

class FaultScript : public ::testing::TestWithParam<Case> {};

TEST_P(FaultScript, PaysExactlyAsOftenAsWatchedAndAsksNothingBeforeConsent) {
    const Case& c = GetParam();
    Scratch s;
    const std::string log = s.dir + "/ads.log";
    RamplineRun run = Rampline(Command(c.script, s.dir + "/data", log));
    ASSERT_EQ(run.code, 0) << run.out;
    json line = LastLine(run.out);
    // This has to stop the test before the lookups below, because indexing a discarded JSON value
    // by key throws.
    ASSERT_FALSE(line.is_discarded()) << run.out;
    EXPECT_EQ(line["ads"]["rewards_paid"], c.rewards);
    EXPECT_EQ(line["ads"]["fallbacks"], c.fallbacks);
    EXPECT_EQ(line["ads"]["consent_gate_open"], c.gateOpen);
    EXPECT_EQ(line["currency"], c.currency);

    const std::vector<json> lines = ReadLog(log);
    // With an empty log the loop below would check nothing and the order would seem proven.
    ASSERT_FALSE(lines.empty());
    bool settled = false, answered = false;
    int requests = 0;
    for (const json& l : lines) {
        // Both flags latch and are updated in log order, so a request is judged only by what was
        // logged up to its own line.
        if (SettlesConsent(l)) settled = true;
        // No clicks are passed here, so the panel's answer appears as the script's own privacy
        // entry.
        if (l.value("sdk", "") == "script" && l.value("call", "") == "privacy") answered = true;
        if (IsRequest(l)) {
            ++requests;
            EXPECT_TRUE(settled && answered) << "request before consent: " << l.dump();
        }
    }
    // Stricter than the order check: a closed gate permits no request at all, even one logged
    // after both flags were set.
    if (!c.gateOpen) {
        EXPECT_EQ(requests, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, FaultScript, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.script;
    // GoogleTest does not accept hyphens in parameter names: "double-tap" becomes "double_tap".
    for (char& ch : n)
        if (ch == '-') ch = '_';
    return n;
});

TEST(AdCommandLine, TheSameScriptGivesTheSameLineAndLog) {
    // Separate directories keep the first run's saved currency and answers out of the second.
    Scratch a, b;
    RamplineRun first = Rampline(Command("duplicate-callbacks", a.dir + "/data", a.dir + "/ads.log"));
    RamplineRun second = Rampline(Command("duplicate-callbacks", b.dir + "/data", b.dir + "/ads.log"));
    json l1 = LastLine(first.out), l2 = LastLine(second.out);
    // Real elapsed time differs from run to run, so it is removed before the comparison.
    l1.erase("wall_seconds");
    l2.erase("wall_seconds");
    EXPECT_EQ(l1, l2);
    std::ifstream f1(a.dir + "/ads.log"), f2(b.dir + "/ads.log");
    std::string t1((std::istreambuf_iterator<char>(f1)), {}), t2((std::istreambuf_iterator<char>(f2)), {});
    EXPECT_FALSE(t1.empty());
    EXPECT_EQ(t1, t2);
}

TEST(AdCommandLine, ABadScriptStopsTheRunWithAMessage) {
    Scratch s;
    // In turn: text that is no JSON, a section name that is not accepted, a bad result word, and a
    // delay that is not a number.
    for (const char* text : {"{not json", R"({"banners": []})", R"({"admob": {"rewarded": [{"result": "maybe"}]}})",
                             R"({"admob": {"rewarded": [{"delay": "soon"}]}})"}) {
        SCOPED_TRACE(text);
        const std::string path = s.dir + "/bad.json";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the run reads it.
        std::ofstream(path) << text;
        RamplineRun run = Rampline("--headless --scene AdsDemo --frames 2 --data-dir " + s.dir + "/data --ad-script " + path);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(LastLine(run.out).is_discarded());
    }
    EXPECT_EQ(Rampline("--headless --scene AdsDemo --frames 2 --data-dir " + s.dir + "/data --ad-script " + s.dir + "/missing.json").code, 2);
}
