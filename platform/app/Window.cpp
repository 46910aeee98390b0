/*
 * Runs the game in an SDL window with an OpenGL context, or passes it to the headless loop when no
 * display, window or context can be had. Window::Run does the setup in a fixed order and gives
 * FrameLoop two callbacks: one runs a frame, the other prints figures, releases the backends and
 * reports the exit code. A frame polls events, steps the engine and swaps the buffers. The window
 * handle is shared through g_window; what else lasts between frames sits in a WindowRun that both
 * callbacks hold.
 */
#include "platform/app/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include "platform/app/App.h"
#include "platform/app/Browser.h"
#include "platform/app/FrameLoop.h"
#include "platform/app/Platform.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/input/SdlInput.h"
#include "platform/render/GLBackend.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/ui/EventSystem.h"

namespace {
// Seconds on a clock that never jumps when the system time is set. Its zero point is arbitrary, so
// only differences between two calls mean anything.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

SDL_Window* g_window = nullptr;

// Uses the desktop's own resolution instead of switching the display mode. Screen must be told,
// because the keyboard toggle in PollEvents reads the current state back from it.
void SetFullScreen(bool on) {
    if (!g_window) return;
    SDL_SetWindowFullscreen(g_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    Screen::NoteFullScreen(on);
}

void UpdateScreenSize(float& scale, int& height) {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(g_window, &dw, &dh);
    SDL_GetWindowSize(g_window, &ww, &wh);
    Screen::SetSize(dw, dh);
    // Drawable pixels per window unit: a 1280-wide window with a 2560-pixel drawable gives 2. A
    // width of zero falls back to 1 instead of dividing by it.
    scale = ww > 0 ? static_cast<float>(dw) / ww : 1.0f;
    height = dh;
}

void RunHeadlessInstead(Engine& engine, const AppOptions& options, const std::string& why,
                        const std::function<void(int, const std::string&)>& done) {
    if (!options.screenshot.empty()) {
        // A headless run writes no picture: the screenshot is refused rather than silently not taken.
        std::fprintf(stderr, "rampline: --screenshot needs a window: %s\n", why.c_str());
        done(2, "");
        return;
    }
    std::fprintf(stderr, "rampline: %s; running headless\n", why.c_str());
    // Application::OpenURL reads this flag, so a run that fell back to headless starts no outside
    // program either.
    App::MutableOptions().headless = true;
    std::string line = App::RunHeadless(engine, options, Now());
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    done(0, line);
}

// The page's canvas fills the page: its size in CSS pixels, and the drawing buffer that size times the
// device pixel ratio, so a phone's screen gets every pixel it has.
void PageSize(int& w, int& h) {
#ifdef __EMSCRIPTEN__
    double cw = 0, ch = 0;
    emscripten_get_element_css_size("#canvas", &cw, &ch);
    // At least one pixel each way, even while the page has laid the canvas out with no size.
    w = std::max(1, static_cast<int>(cw));
    h = std::max(1, static_cast<int>(ch));
#else
    (void)w;
    (void)h;
#endif
}

// Compares the canvas and SDL's window with the page and resizes both on a difference. For
// example, 390 CSS pixels at a ratio of 3 need a drawing buffer 1170 pixels wide.
void FollowPageSize(float& scale, int& height) {
#ifdef __EMSCRIPTEN__
    int w = 0, h = 0;
    PageSize(w, h);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int pw = std::max(1, static_cast<int>(std::lround(w * ratio))), ph = std::max(1, static_cast<int>(std::lround(h * ratio)));
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size("#canvas", &cw, &ch);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(g_window, &ww, &wh);
    // This runs every frame, and setting a canvas size clears the canvas even if the size is the
    // same, so an unchanged page must return here.
    if (cw == pw && ch == ph && ww == w && wh == h) return;
    SDL_SetWindowSize(g_window, w, h);
    // Set after SDL's window size, so that the buffer size worked out here is the one that
    // remains.
    emscripten_set_canvas_element_size("#canvas", pw, ph);
    UpdateScreenSize(scale, height);
#else
    (void)scale;
    (void)height;
#endif
}

// The context goes before its window, and SDL_Quit comes last. Also used when setup fails halfway,
// so ctx may be null. Clearing g_window turns a late SetFullScreen into a no-op.
void ShutdownWindow(SDL_GLContext ctx) {
    SdlInput::Close();
    if (ctx) SDL_GL_DeleteContext(ctx);
    if (g_window) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    Screen::SetFullScreenHandler(nullptr);
    SDL_Quit();
}

// Registers the runner during static initialization; the comma expression only gives the variable
// a value. SetWindowRunner therefore has to work before main starts.
[[maybe_unused]] const bool g_registered = (App::SetWindowRunner(&Window::Run), true);
}  // namespace

void Window::PrintFrameTimes(const std::vector<double>& ms, const char* what) {
    double median = 0, p99 = 0;
    FrameTimeFigures(ms, median, p99);
    std::printf("%s: median %.2f ms, 99th percentile %.2f ms over %zu frames\n", what, median, p99, ms.size());
}

void Window::InitialSize(int desktopW, int desktopH, int& w, int& h) {
    // Works in whole numbers: a usable area of 1920 x 1040 gives limits of 1632 x 884, of which
    // the height is the tighter, so w = 884 * 16 / 9 = 1571 and h = 883.
    const int maxW = std::max(1, desktopW * 85 / 100), maxH = std::max(1, desktopH * 85 / 100);
    w = std::min(maxW, maxH * 16 / 9);
    // Raises a small result to 640, or to the desktop's width if that is less.
    w = std::max(w, std::min(640, std::max(1, desktopW)));
    h = w * 9 / 16;
    // The raise to 640 can make the window too tall: on 800 x 300 it gives 640 x 360, which is cut
    // here to 533 x 300.
    if (h > desktopH && desktopH > 0) {
        h = desktopH;
        w = h * 16 / 9;
    }
}

// Takes the samples by value because it sorts them; the caller's list keeps its frame order.
void Window::FrameTimeFigures(std::vector<double> ms, double& median, double& p99) {
    median = p99 = 0;
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto rank = [&](double q) {
        // Nearest rank: the smallest value with at least q of the samples at or below it.
        size_t k = static_cast<size_t>(std::ceil(q * static_cast<double>(ms.size())));
        // With 10 samples the median is the 5th smallest and the 99th percentile the 10th. The
        // clamp keeps the index valid whatever the rounding.
        return ms[std::clamp<size_t>(k, 1, ms.size()) - 1];
    };
    median = rank(0.5);
    p99 = rank(0.99);
}

// Looks only at the environment, where an empty variable counts as unset. A display that is named
// but cannot be opened shows up later, when SDL_Init fails in Run.
bool Window::displayAvailable() {
    if (Browser::active()) return true;  // the page's canvas
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

namespace {
// Everything a windowed run keeps between frames; the frame loop owns it until the run ends.
struct WindowRun {
    // The options are copied but the engine is only referred to, so it must outlive the frame
    // loop.
    WindowRun(Engine& e, const AppOptions& o) : engine(e), options(o) {}
    Engine& engine;
    AppOptions options;
    SDL_GLContext ctx = nullptr;
    bool screenshot = false;
    // Both are refreshed by UpdateScreenSize and handed to SdlInput with each event; height is in
    // drawable pixels.
    float scale = 1;
    int height = 720;
    // Two figures a frame: the engine's frame alone, and the whole frame up to the end of the buffer swap.
    // A GPU driver may do the frame's drawing anywhere between the two (software GL rasterizes on other
    // threads and makes the engine wait wherever a draw needs an earlier result), so only the second one
    // is what the player gets.
    std::vector<double> cpuMs, wholeMs;
    double last = 0;
    // Exit code for the done callback; becomes 1 when the screenshot could not be written.
    int rc = 0;

    bool Frame();
    void PollEvents();
};

void WindowRun::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                engine.RequestQuit();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: Application::NotifyFocus(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // The input system hears of the loss before the engine's components do.
                        InputSystem::FeedFocusLost();
                        Application::NotifyFocus(false);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    // Minimizing and hiding can both be reported for one action; NotifyPause lets
                    // only the first through.
                    case SDL_WINDOWEVENT_HIDDEN: Application::NotifyPause(true); break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN: Application::NotifyPause(false); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // SDL may send both events for one resize. Handling both does no harm, since
                    // the size is read afresh each time.
                    case SDL_WINDOWEVENT_RESIZED: UpdateScreenSize(scale, height); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN: {
                bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
                // Key repeats are left out, or holding F11 would flip the mode back and forth.
                if (!e.key.repeat && (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                                      (alt && e.key.keysym.scancode == SDL_SCANCODE_RETURN))) {
                    SetFullScreen(!Screen::fullScreen());
                    // Leaves the switch before SdlInput::Handle, so the game does not see the key
                    // press that toggled the mode.
                    break;
                }
                SdlInput::Handle(e, scale, height);
                break;
            }
            default:
                SdlInput::Handle(e, scale, height);
                break;
        }
    }
}

// Returns whether the loop should go on. A quit requested between frames ends it here, before the
// engine is stepped again.
bool WindowRun::Frame() {
    if (engine.quitRequested()) return false;
    // Comes before PollEvents, so that this frame's input is handled with the page's current scale
    // and height.
    if (Browser::active()) FollowPageSize(scale, height);
    PollEvents();
    if (Screen::sleepTimeout() == Screen::NeverSleep) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();

    double now = Now();
    // A screenshot run advances by exactly 1/60 s however long the frame took; otherwise the step
    // is the time since the previous frame began.
    double dt = screenshot ? 1.0 / 60.0 : now - last;
    last = now;
    double t0 = Now();
    engine.Frame(dt);
    cpuMs.push_back((Now() - t0) * 1000.0);
    // Counted on the unscaled clock: a result panel stops game time, and the finish panel must be
    // capturable too.
    if (screenshot && engine.unscaledTime() + 1e-9 >= options.screenshotAt) {
        // The picture is taken before the swap, after which the back buffer's contents are
        // undefined. The small tolerance in the test is there because a sum of many 1/60 steps can
        // end a hair short of the requested time.
        bool wrote = RenderSystem::Get()->CaptureNow(options.screenshot);
        if (wrote) std::fprintf(stderr, "rampline: wrote %s at %.2f s\n", options.screenshot.c_str(), engine.unscaledTime());
        else rc = 1;
        // Quits whether or not the file was written, so a failed capture is not tried again on the
        // next frame.
        engine.RequestQuit();
    }
    SDL_GL_SwapWindow(g_window);
    wholeMs.push_back((Now() - t0) * 1000.0);
    if (wholeMs.size() == 1) Browser::FirstFrameDrawn();
    return !engine.quitRequested();
}
}  // namespace

void Window::Run(Engine& engine, const AppOptions& options, std::function<void(int, const std::string&)> done) {
    if (!displayAvailable()) return RunHeadlessInstead(engine, options, "no display (DISPLAY is not set)", done);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
        return RunHeadlessInstead(engine, options, std::string("cannot open the display: ") + SDL_GetError(), done);
    SDL_InitSubSystem(SDL_INIT_SENSOR);  // optional: phones and tablets

    const bool screenshot = !options.screenshot.empty();
    const GLProfile profile = Browser::active() ? GLProfile::ES30 : GLProfile::Core33;
    // SDL applies these attributes when it creates the window and context, so they all have to be
    // set before that.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, profile == GLProfile::ES30 ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        profile == GLProfile::ES30 ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    int samples = QualitySettings::antiAliasing();
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // This size stands for a screenshot run without a requested size, or when the desktop's usable
    // area cannot be read. The page's size comes first, then the one from the options, then a
    // share of the desktop.
    int width = 1280, height0 = 720;
    if (Browser::active()) {
        PageSize(width, height0);
    } else if (options.windowWidth > 0) {
        width = options.windowWidth;
        height0 = options.windowHeight;
    } else if (SDL_Rect usable; !screenshot && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        Window::InitialSize(usable.w, usable.h, width, height0);
    }
    g_window = SDL_CreateWindow("Rampline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height0, flags);
    // Some displays offer no multisampled format, so a failed attempt is repeated once without
    // anti-aliasing before giving up on the window.
    if (!g_window && samples > 0) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        g_window = SDL_CreateWindow("Rampline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height0, flags);
    }
    if (!g_window) {
        // The message is copied before SDL_Quit, which may discard SDL's error text.
        std::string why = std::string("cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        return RunHeadlessInstead(engine, options, why, done);
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(g_window);
    std::string error;
    // Creating the context also made it current, which the backend needs for its GL calls.
    std::unique_ptr<RenderBackend> gl = ctx ? CreateGLBackend(error) : nullptr;
    if (!gl) {
        // Built before the shutdown, whose own SDL calls could replace the error text.
        std::string why = ctx ? error : std::string("no ") + GLProfileName(profile) + " context: " + SDL_GetError();
        ShutdownWindow(ctx);
        return RunHeadlessInstead(engine, options, why, done);
    }
    // A screenshot run steps the same game time whatever the machine, so vsync would only slow it down.
    // In a browser the page paces the frames (one per display refresh) and the swap is the callback's end.
    if (!Browser::active()) SDL_GL_SetSwapInterval(screenshot ? 0 : 1);
    RenderSystem::Get()->SetBackend(std::move(gl));
    // A screenshot run gets no sound backend. If OpenAL cannot be opened, the game goes on without
    // it.
    if (!screenshot)
        if (auto al = AudioSystem::CreateOpenAL()) AudioSystem::Get()->SetBackend(std::move(al));
    InputSystem::Get();
    EventSystem::Get();
    Input::SetSimulateTouchWithMouse(Application::isMobilePlatform());
    Screen::SetFullScreenHandler(&SetFullScreen);
    SdlInput::Open();

    // Shared by both callbacks, so the state lives for as long as FrameLoop holds either of them.
    auto run = std::make_shared<WindowRun>(engine, options);
    run->ctx = ctx;
    run->screenshot = screenshot;
    // Needed before the first frame: in a browser FollowPageSize returns early when the sizes
    // already match and would leave scale and height at their defaults.
    UpdateScreenSize(run->scale, run->height);
    if (float ddpi = 0; SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0) Screen::SetDpi(ddpi);
    // Room for about 68 seconds at 60 frames a second before the lists have to grow.
    run->cpuMs.reserve(4096);
    run->wholeMs.reserve(4096);
    // Taken just before the loop starts, so the first step does not include the setup time.
    run->last = Now();
    FrameLoop::Run([run] { return run->Frame(); },
                   [run, done] {
                       if (run->options.stats) {
                           PrintFrameTimes(run->cpuMs);
                           PrintFrameTimes(run->wholeMs, "frame time with the buffer swap");
                       }
                       // The GL objects go before the context does.
                       RenderSystem::Get()->SetBackend(nullptr);
                       // Released while SDL is still up; done is called last, once the window is
                       // gone.
                       AudioSystem::Get()->SetBackend(nullptr);
                       ShutdownWindow(run->ctx);
                       done(run->rc, "");
                   },
                   FrameLoop::Pace::Display);
}
