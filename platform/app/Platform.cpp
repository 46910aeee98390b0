/*
 * Answers the game's questions about its surroundings and carries out its requests to them. Focus,
 * pause, the opener program and the started child processes are kept in file-level variables,
 * while the platform comes from the run options. OpenURL passes a link through the allow-list,
 * then logs it, hands it to the browser or starts an opener process. Focus and pause reports are
 * stored first and then forwarded to the current engine, if there is one.
 */
#include "platform/app/Platform.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/app/App.h"
#include "platform/app/Browser.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"

extern char** environ;

namespace {
std::string g_opener;
bool g_focused = true;
bool g_paused = false;
// Openers started by OpenURL whose exit status has not been collected yet.
std::vector<pid_t> g_children;

// With WNOHANG, waitpid gives 0 for a child that is still running, so only those stay listed. A
// finished child gives its pid and an unknown one -1, and both are dropped. Without this, finished
// openers would remain as zombies. The browser build compiles out the only call.
[[maybe_unused]] void ReapChildren() {
    g_children.erase(std::remove_if(g_children.begin(), g_children.end(),
                                    [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; }),
                     g_children.end());
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

bool Application::IsAllowedURL(const std::string& url) {
    if (url.empty() || url.size() > 8192) return false;
    // The loop variable is unsigned on purpose: as a signed char, a UTF-8 byte such as 0xC3 would
    // be negative and be refused as a control character.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return false;
    std::string l = Lower(url);
    // The scheme decides; "https://" needs a host after it.
    if (l.rfind("https://", 0) == 0) return url.size() > 8;
    if (l.rfind("mailto:", 0) == 0) return true;
    if (l.rfind("market://", 0) == 0) return url.size() > 9;
    if (l.rfind("itms-apps://", 0) == 0) return url.size() > 12;
    return false;
}

std::vector<std::string> Application::OpenerCommand(const std::string& url) {
    if (!IsAllowedURL(url)) return {};
    return {g_opener.empty() ? "xdg-open" : g_opener, url};
}

void Application::SetOpenerProgram(const std::string& path) { g_opener = path; }

bool Application::OpenURL(const std::string& url) {
    // An empty command means the link was refused, so this check comes before each of the ways to
    // open it.
    std::vector<std::string> cmd = OpenerCommand(url);
    if (cmd.empty()) {
        Log::Error("OpenURL: refused \"{}\" (only https:, mailto:, market: and itms-apps: links are opened)", url);
        return false;
    }
    // A headless run has no desktop to show the link on, and starts no outside program: it only says so.
    if (App::Options().headless) {
        Log::Info("OpenURL (headless, not opened): {}", url);
        return false;
    }
    // In a browser the page opens it (a new tab), with the same refusals as above.
    if (Browser::active()) {
        if (!Browser::OpenLink(url)) {
            Log::Error("OpenURL: the browser did not open \"{}\" (a pop-up blocker?)", url);
            return false;
        }
        Log::Info("OpenURL: {}", url);
        return true;
    }
#ifdef __EMSCRIPTEN__
    return false;  // no programs to start in a browser (and Browser::active() above is always true there)
#else
    // Earlier openers are collected here, without waiting, so the game never blocks until one
    // exits.
    ReapChildren();
    std::vector<char*> argv;
    // The pointers lead into the strings of cmd, which must stay alive and unchanged until the
    // spawn has returned. The list has to end with a null pointer.
    for (auto& a : cmd) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The link is one argument of the opener; no shell ever sees it.
    int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    // posix_spawnp returns the error number itself, hence strerror(rc) and not errno.
    if (rc != 0) {
        Log::Error("OpenURL: cannot start {} ({})", cmd[0], std::strerror(rc));
        return false;
    }
    g_children.push_back(pid);
    Log::Info("OpenURL: {}", url);
    return true;
#endif
}

void Application::Quit() {
    if (Engine* e = Engine::current()) e->RequestQuit();
}

RuntimePlatform Application::platform() {
    const std::string& p = App::Options().platform;
    if (p == "android") return RuntimePlatform::Android;
    if (p == "ios") return RuntimePlatform::IOS;
    // Any other value, an empty one included, counts as desktop.
    return RuntimePlatform::Desktop;
}

std::string Application::platformName() {
    switch (platform()) {
        case RuntimePlatform::Android: return "android";
        case RuntimePlatform::IOS: return "ios";
        default: return "desktop";
    }
}

bool Application::isMobilePlatform() { return platform() != RuntimePlatform::Desktop; }

int Application::screenWidth() { return Screen::width(); }
int Application::screenHeight() { return Screen::height(); }

std::string Application::temporaryCachePath() {
    namespace fs = std::filesystem;
    // Passing an error code selects the filesystem overloads that report failure through it
    // instead of throwing.
    std::error_code ec;
    fs::path dir;
    // A relative XDG_CACHE_HOME is ignored, as it would depend on the working directory. HOME is
    // consulted only when XDG_CACHE_HOME is unset, empty or relative.
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x && fs::path(x).is_absolute()) dir = fs::path(x) / "rampline";
    else if (const char* h = std::getenv("HOME"); h && *h) dir = fs::path(h) / ".cache" / "rampline";
    // create_directories returns false for a folder that already exists, so its result is
    // discarded and is_directory decides.
    if (!dir.empty() && (fs::create_directories(dir, ec), fs::is_directory(dir, ec))) return dir.string();
    fs::path tmp = fs::temp_directory_path(ec) / "rampline";
    fs::create_directories(tmp, ec);
    return tmp.string();
}

bool Application::isFocused() { return g_focused; }
bool Application::isPaused() { return g_paused; }

void Application::NotifyFocus(bool focused) {
    // Repeated reports stop here. The flag changes before the engine is told, so a component that
    // calls isFocused from its callback sees the new state.
    if (focused == g_focused) return;
    g_focused = focused;
    if (Engine* e = Engine::current()) e->SendApplicationFocus(focused);
}

void Application::NotifyPause(bool paused) {
    if (paused == g_paused) return;
    // Set before the engine call for the same reason as the focus flag.
    g_paused = paused;
    if (Engine* e = Engine::current()) e->SendApplicationPause(paused);
}

bool Application::CaptureScreenshot(const std::string& path) { return ScreenCapture::CaptureScreenshot(path); }
