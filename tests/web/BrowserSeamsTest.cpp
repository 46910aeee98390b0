// What the browser build changes in the engine, checked on the desktop where both sides can run: the
// number reader the older library gets, the choice of GL dialect, the frame loop the platform drives, the
// SDK work on the frame instead of its thread, and the store's copy into the browser's storage.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/app/FrameLoop.h"
#include "platform/app/PrefsSystem.h"
#include "platform/core/Compat.h"
#include "platform/core/Engine.h"
#include "platform/prefs/BrowserStorage.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/GLBackend.h"
#include "tests/ads/AdsFixture.h"

namespace {

// ------------------------------------------------------------ the floating-point reader

template <class T>
void ExpectSameAsLibrary(const std::string& text, std::chars_format fmt) {
    T mine = T(-7.25), real = T(-7.25);
    auto a = rl_compat::FromChars(text.data(), text.data() + text.size(), mine, fmt);
    auto b = std::from_chars(text.data(), text.data() + text.size(), real, fmt);
    SCOPED_TRACE("\"" + text + "\" as " + (sizeof(T) == 4 ? "float" : "double"));
    EXPECT_EQ(a.ec, b.ec);
    EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data());
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    if (std::isnan(real)) EXPECT_TRUE(std::isnan(mine));
    else EXPECT_EQ(std::bit_cast<Bits>(mine), std::bit_cast<Bits>(real));
}

TEST(CompatFromChars, ReadsWhatTheLibraryReadsBitForBit) {
    const char* texts[] = {
        "0", "-0", "1", "0.1", "3.14159265358979323846", "1e10", "1E-5", "-2.5e+3", ".5", "5.", "12abc",
        "1e", "1e+", "0x1p3", "-0x10", "inf", "-infinity", "nan", "NaN(123)", "", "-", "+1", " 1", "\t2",
        "1e400", "-1e400", "1e-400", "4.9e-324", "1.17549435e-38", "3.4028235e38", "3.5e38", "1e-46",
        "123456789012345678901234567890", "0.30000000000000004", "1,5", "2.5e3x", "e5", ".", "-.e1",
        "0000123.4500", "1.0000000596046448", "9007199254740993",
    };
    for (const char* t : texts) {
        ExpectSameAsLibrary<double>(t, std::chars_format::general);
        ExpectSameAsLibrary<float>(t, std::chars_format::general);
    }
}

TEST(CompatFromChars, StopsAtTheEndItIsGiven) {
    // The text after `last` is not part of the number, even when it would continue it.
    const char text[] = "12.5e3";
    double v = 0;
    auto r = rl_compat::FromChars(text, text + 4, v, std::chars_format::general);
    EXPECT_EQ(r.ec, std::errc{});
    EXPECT_EQ(r.ptr, text + 4);
    EXPECT_EQ(v, 12.5);
    r = rl_compat::FromChars(text, text + 5, v, std::chars_format::general);  // "12.5e": no exponent digits
    EXPECT_EQ(r.ptr, text + 4);
    EXPECT_EQ(v, 12.5);
}

TEST(CompatFromChars, FixedNotationTakesNoExponent) {
    ExpectSameAsLibrary<double>("2.5e3", std::chars_format::fixed);
    ExpectSameAsLibrary<double>("7e1", std::chars_format::fixed);
}

// ------------------------------------------------------------ the GL dialect

TEST(GLProfile, ChosenFromTheContextsVersionString) {
    struct Case {
        const char* version;
        GLProfile profile;
    } cases[] = {
        {"OpenGL ES 3.0 (WebGL 2.0 (OpenGL ES 3.0 Chromium))", GLProfile::ES30},
        {"OpenGL ES 3.2 Mesa 22.3.6", GLProfile::ES30},
        {"4.5 (Core Profile) Mesa 22.3.6", GLProfile::Core33},
        {"3.3.0 NVIDIA 535.54", GLProfile::Core33},
        {"", GLProfile::Core33},
        {"WebGL 2.0 OpenGL ES", GLProfile::Core33},  // only a leading "OpenGL ES" says ES
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseGLProfile(c.version), c.profile) << c.version;
}

TEST(GLProfile, EachKindNeedsItsOwnVersion) {
    EXPECT_TRUE(GLContextIsEnough(GLProfile::Core33, 3, 3));
    EXPECT_TRUE(GLContextIsEnough(GLProfile::Core33, 4, 0));
    EXPECT_FALSE(GLContextIsEnough(GLProfile::Core33, 3, 2));
    EXPECT_FALSE(GLContextIsEnough(GLProfile::Core33, 3, 0));
    EXPECT_TRUE(GLContextIsEnough(GLProfile::ES30, 3, 0));
    EXPECT_TRUE(GLContextIsEnough(GLProfile::ES30, 3, 2));
    EXPECT_FALSE(GLContextIsEnough(GLProfile::ES30, 2, 0));
    EXPECT_STREQ(GLProfileName(GLProfile::ES30), "OpenGL ES 3.0");
    EXPECT_STREQ(GLProfileName(GLProfile::Core33), "OpenGL 3.3 core");
}

// ------------------------------------------------------------ the frame loop

TEST(FrameLoop, RunsFramesUntilToldThenFinishesOnceBeforeReturning) {
    ASSERT_TRUE(FrameLoop::blocking());
    for (FrameLoop::Pace pace : {FrameLoop::Pace::Display, FrameLoop::Pace::Fast}) {
        int frames = 0, done = 0, framesAtDone = -1;
        FrameLoop::Run([&] { return ++frames < 5; },
                       [&] {
                           ++done;
                           framesAtDone = frames;
                       },
                       pace);
        EXPECT_EQ(frames, 5);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(framesAtDone, 5);
    }
}

TEST(HeadlessRun, StepsTheSameRunAsTheLoop) {
    // The browser steps a headless run from its callbacks; the frames and the line must be the loop's.
    AppOptions o;
    o.seconds = 0.5;
    o.seed = 3;
    auto line = [&](bool stepped) {
        Engine engine;
        std::string error;
        engine.SetBuildList(SceneLoader::ReadBuildList(error));
        engine.random.Seed(o.seed);
        EXPECT_TRUE(engine.LoadSceneNow(engine.BuildIndexOf("freeMode")));
        std::string out;
        if (stepped) {
            HeadlessRun run(engine, o, 0);
            int steps = 0;
            while (run.Step()) ++steps;
            EXPECT_EQ(steps + 1, 30);  // the last step says it was the last
            out = run.Finish();
        } else {
            out = App::RunHeadless(engine, o, 0);
        }
        auto j = nlohmann::json::parse(out);
        j.erase("wall_seconds");
        engine.Shutdown();
        return j;
    };
    auto looped = line(false), stepped = line(true);
    EXPECT_EQ(looped["frames"], 30);
    EXPECT_EQ(looped, stepped);
}

TEST(HeadlessRun, NoFramesWhenTheRunHasNone) {
    Engine engine;
    AppOptions o;
    o.frames = 0;
    HeadlessRun run(engine, o, 0);
    EXPECT_FALSE(run.Step());
    EXPECT_EQ(engine.frameCount(), 0u);
}

// ------------------------------------------------------------ the SDK work on the frame

class SdkOnFrame : public AdsTest {};

TEST_F(SdkOnFrame, GivesTheSameCallbacksInTheSameOrderAsTheThread) {
    int runs = 0;
    std::vector<nlohmann::json> lines;
    auto runOnce = [&](bool onFrame) {
        // Each run starts from an empty store, as the consent answer of the first would change the second.
        Prefs::Close();
        ASSERT_TRUE(Prefs::Open(dir_ + "/prefs-" + std::to_string(++runs) + ".db"));
        Sdk::Reset();
        Sdk::SetWorkOnFrame(onFrame);
        NewEngine();
        Load();
        Run(6.0);
        lines = Sdk::LogLines();
        engine_.reset();
    };
    const bool before = Sdk::workOnFrame();
    runOnce(false);
    auto threaded = lines;
    runOnce(true);
    auto framed = lines;
    Sdk::SetWorkOnFrame(before);
    ASSERT_GT(threaded.size(), 3u);
    size_t fromSdk = 0;
    for (const auto& l : threaded) fromSdk += l.value("raised_on", "") == "sdk_thread" ? 1 : 0;
    EXPECT_GT(fromSdk, 0u) << "the scene raised nothing on the SDK's side, so the test compares nothing";
    EXPECT_EQ(threaded, framed);
}

// ------------------------------------------------------------ the store's copy into the browser

TEST(BrowserStorage, AskedForACopyAfterEachCommitThatWroteSomething) {
    std::string dir = (std::filesystem::temp_directory_path() / "rl-web-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    ASSERT_TRUE(Prefs::Open(dir + "/prefs.db"));
    {
        Engine engine;
        auto* prefs = engine.AddSystem<PrefsSystem>();
        const auto start = BrowserStorage::requests();
        prefs->ApplicationPause(true);  // nothing written: nothing to copy
        EXPECT_EQ(BrowserStorage::requests(), start);
        Prefs::SetInt("web_test", 5);
        for (int i = 0; i < 30; ++i) engine.Frame(1.0 / 60.0);  // half a second: not committed yet
        EXPECT_EQ(BrowserStorage::requests(), start);
        for (int i = 0; i < 40; ++i) engine.Frame(1.0 / 60.0);  // past the second: committed and copied
        EXPECT_FALSE(Prefs::HasPendingWrites());
        EXPECT_EQ(BrowserStorage::requests(), start + 1);
        Prefs::SetInt("web_test", 6);
        prefs->ApplicationQuit();
        EXPECT_EQ(BrowserStorage::requests(), start + 2);
        engine.Shutdown();
    }
    Prefs::Close();
    std::filesystem::remove_all(dir);
}

}  // namespace
