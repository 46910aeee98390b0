// Application services: links, frame-time figures, the cache folder, focus and pause notifications.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/app/App.h"
#include "platform/app/Platform.h"
#include "platform/app/Window.h"
#include "platform/data/Registry.h"
#include "tests/media/MediaFixture.h"

namespace fs = std::filesystem;

// Checks the desktop services by their visible effects: which links are opened and how, how frame
// times are summed up, where the cache goes, and which window events reach components. The link
// tests put a small shell script in place of the real opener and look at the files it leaves
// behind. The opener program, the headless option and XDG_CACHE_HOME belong to the whole process,
// so a test that changes one sets it back before it ends. Scratch folders carry the process id,
// which keeps test runs at the same time apart.
TEST(OpenURLTest, OnlyAllowedSchemesAreOpened) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://example.com/game?id=7", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"mailto:help@example.com?subject=Rampline&body=Hello there", true},
        {"market://details?id=com.example.rampline", true},
        {"itms-apps://itunes.apple.com/app/id123", true},
        {"http://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"-https://example.com", false},
        {" https://example.com", false},
        {"https://example.com/\nrm -rf /", false},
        {"", false},
    };
    LogCapture log;
    for (const Case& c : cases) {
        EXPECT_EQ(Application::IsAllowedURL(c.url), c.allowed) << c.url;
        // The command is empty exactly when the link is refused, so both functions have to give
        // the same verdict for each row.
        EXPECT_EQ(Application::OpenerCommand(c.url).empty(), !c.allowed) << c.url;
    }
    EXPECT_FALSE(Application::OpenURL("ftp://example.com/file"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "refused \"ftp://example.com/file\""));
}

TEST(OpenURLTest, TheLinkReachesTheOpenerAsOneArgumentWithoutAShell) {
    fs::path dir = fs::temp_directory_path() / ("rl-open-" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id would hold an old "args" file, and the
    // wait below would accept it as this run's.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The recorder writes each argument it was given on a line of its own.
    fs::path recorder = dir / "opener";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is started. The quoted "$@" keeps each argument whole: a link split in two would
    // give two lines.
    std::ofstream(recorder) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (dir / "args").string() << "\"\n";
    fs::permissions(recorder, fs::perms::owner_all);
    Application::SetOpenerProgram(recorder.string());
    fs::path marker = dir / "pwned";
    // In a shell the semicolon, the ampersand, $(...) and the backquotes would each start a
    // command, and either touch would create the marker file.
    std::string url = "https://example.com/a;touch " + marker.string() + "&b=$(touch " + marker.string() + ")`id`";
    ASSERT_EQ(Application::OpenerCommand(url), (std::vector<std::string>{recorder.string(), url}));
    ASSERT_TRUE(Application::OpenURL(url));
    std::string got;
    // The opener runs as a process of its own, so its file appears some time after OpenURL
    // returns. The loop waits up to 200 times 20 ms, 4 seconds, and stops at the first non-empty
    // read.
    for (int i = 0; i < 200 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(dir / "args");
        // With '\0' as the delimiter getline takes the whole file, newlines included, so a second
        // argument would show up in the comparison.
        std::getline(in, got, '\0');
    }
    EXPECT_EQ(got, url + "\n") << "exactly one argument, the link as written";
    EXPECT_FALSE(fs::exists(marker)) << "nothing in the link was run";
    Application::SetOpenerProgram("");
    fs::remove_all(dir);
}

TEST(OpenURLTest, AHeadlessRunLogsTheLinkAndStartsNoProgram) {
    fs::path dir = fs::temp_directory_path() / ("rl-open-headless-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The recorder leaves a file behind if anything starts it.
    fs::path recorder = dir / "opener";
    fs::path ran = dir / "ran";
    std::ofstream(recorder) << "#!/bin/sh\ntouch \"" << ran.string() << "\"\n";
    fs::permissions(recorder, fs::perms::owner_all);
    Application::SetOpenerProgram(recorder.string());
    const bool wasHeadless = App::Options().headless;
    App::MutableOptions().headless = true;
    LogCapture log;
    EXPECT_FALSE(Application::OpenURL("mailto:help@example.com?subject=Rampline"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "OpenURL (headless, not opened): mailto:help@example.com?subject=Rampline"));
    // The scheme is checked before the headless case: a bad link is logged as an error even when
    // nothing would be opened.
    EXPECT_FALSE(Application::OpenURL("ftp://example.com/file")) << "a bad link is still refused";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "refused \"ftp://example.com/file\""));
    // A missing file cannot be waited for, so a program started by mistake gets 200 ms to leave
    // its mark.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(ran)) << "no program was started";
    App::MutableOptions().headless = wasHeadless;
    Application::SetOpenerProgram("");
    fs::remove_all(dir);
}

TEST(FrameTimeTest, MedianAndNinetyNinthPercentileByNearestRank) {
    // The -1 start values show that an empty list writes zeros rather than leaving the outputs
    // alone.
    double median = -1, p99 = -1;
    Window::FrameTimeFigures({}, median, p99);
    EXPECT_EQ(median, 0);
    EXPECT_EQ(p99, 0);
    Window::FrameTimeFigures({5}, median, p99);
    EXPECT_EQ(median, 5);
    EXPECT_EQ(p99, 5);
    std::vector<double> ms;
    for (int i = 1; i <= 100; ++i) ms.push_back(101 - i);  // 100 .. 1, unsorted
    Window::FrameTimeFigures(ms, median, p99);
    EXPECT_EQ(median, 50);
    EXPECT_EQ(p99, 99);
    ms.push_back(1000);  // one hitch in 101 frames
    // Nearest rank takes the sorted value at the share times the count, rounded up. For 101 values
    // that is rank 51 (50.5) and rank 100 (99.99), so the single 1000 at rank 101 does not show in
    // either figure.
    Window::FrameTimeFigures(ms, median, p99);
    EXPECT_EQ(median, 51);
    EXPECT_EQ(p99, 100);
}

TEST(CachePathTest, UsesTheUsersCacheFolder) {
    fs::path dir = fs::temp_directory_path() / ("rl-cache-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const char* old = std::getenv("XDG_CACHE_HOME");
    // The value is copied because setenv may invalidate the pointer getenv gave; afterwards the
    // pointer only tells whether the variable was set.
    std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", dir.string().c_str(), 1);
    std::string p = Application::temporaryCachePath();
    EXPECT_EQ(p, (dir / "rampline").string());
    // The folder was removed above, so the call itself has to create it.
    EXPECT_TRUE(fs::is_directory(p));
    setenv("XDG_CACHE_HOME", "relative/path", 1);
    EXPECT_NE(Application::temporaryCachePath().find("rampline"), std::string::npos) << "a relative value is ignored";
    if (old) setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    fs::remove_all(dir);
}

class FocusProbe : public Component {
public:
    // Focus and pause share one list, so the order between the two kinds is checked as well.
    std::vector<std::string> events;
    void OnApplicationFocus(bool f) override { events.push_back(f ? "focus" : "blur"); }
    void OnApplicationPause(bool p) override { events.push_back(p ? "pause" : "resume"); }
};
RL_COMPONENT(FocusProbe, "FocusProbe");

class PlatformTest : public MediaTest {};

// The state starts as focused and not paused. Six notifications give four events, since the first
// and the third repeat the current state. The last one also leaves the application focused again.
TEST_F(PlatformTest, WindowEventsReachComponentsOnlyOnAChange) {
    auto* probe = GameObject::Create("P")->AddComponent<FocusProbe>();
    Application::NotifyFocus(true);  // already focused
    Application::NotifyFocus(false);
    Application::NotifyFocus(false);
    Application::NotifyPause(true);
    Application::NotifyPause(false);
    Application::NotifyFocus(true);
    EXPECT_EQ(probe->events, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
    EXPECT_TRUE(Application::isFocused());
    EXPECT_EQ(Application::platformName(), "desktop");
}
