#include "platform/app/App.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>

#include "platform/app/Browser.h"
#include "platform/app/FrameLoop.h"
#include "platform/app/NameMatch.h"
#include "platform/app/PrefsSystem.h"
#include "platform/app/Window.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/Workers.h"
#include "platform/data/Registry.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/PrefsCommand.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/ui/EventSystem.h"

namespace {
// Other files register options, hooks and the window runner from their static initialisers, which may run
// before this file's: everything here is a function-local static, built on first use.
struct AppState {
    AppOptions options;
    std::map<std::string, std::string> gameOptions;  // name -> help
    std::vector<std::function<int(Engine&, AppOptions&)>> beforeRun;
    App::WindowRunner windowRunner;
    std::string defaultScene;
};
AppState& State() {
    static AppState state;
    return state;
}

// A steady clock never jumps when the system time is changed. Its absolute value means nothing;
// only differences between two readings do.
double WallNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: rampline [--headless] [--scene NAME|INDEX] [--seconds S | --frames N] [--seed N]\n"
                 "                [--data-dir DIR] [--autoplay] [--platform desktop|android|ios]\n"
                 "                [--screenshot FILE --at SECONDS] [--window WIDTHxHEIGHT] [--stats]\n"
                 "                [--threads N]\n"
                 "       rampline --list-scenes | --list-components | --dump-scene NAME\n"
                 "       rampline prefs list | get KEY | set KEY VALUE --int|--float|--string | delete KEY | delete-all\n");
    for (auto& [name, help] : State().gameOptions) std::fprintf(out, "  --%s %s\n", name.c_str(), help.c_str());
}

}  // namespace

const AppOptions& App::Options() { return State().options; }
AppOptions& App::MutableOptions() { return State().options; }
void App::AddGameOption(const std::string& name, const std::string& help) { State().gameOptions[name] = help; }
void App::SetBeforeRun(std::function<int(Engine&, AppOptions&)> hook) { State().beforeRun.push_back(std::move(hook)); }
void App::SetDefaultScene(const std::string& scene) { State().defaultScene = scene; }
void App::SetWindowRunner(WindowRunner r) { State().windowRunner = std::move(r); }

// Makes the same choice as Main (the option, then the default scene, then the first in the build
// list) but logs nothing: an unknown scene or an empty list gives an empty string.
std::string App::StartSceneName(const Engine& engine, const AppOptions& o) {
    const std::string scene = o.scene.empty() ? State().defaultScene : o.scene;
    if (scene.empty()) return engine.buildList().empty() ? std::string() : engine.buildList().front();
    int i = SceneIndex(engine.buildList(), scene);
    return i >= 0 ? engine.buildList()[static_cast<size_t>(i)] : std::string();
}

int App::SceneIndex(const std::vector<std::string>& buildList, const std::string& scene) {
    if (!scene.empty() && std::all_of(scene.begin(), scene.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // All digits: a build index, however long the number (an index past `int` names no scene).
        std::optional<int> i = Numbers::ParseInteger<int>(scene);
        return i && *i < static_cast<int>(buildList.size()) ? *i : -1;
    }
    std::optional<size_t> i = NameMatch::Find(buildList, scene);
    return i ? static_cast<int>(*i) : -1;
}

int App::ResolveScene(const Engine& engine, const std::string& scene) {
    int i = SceneIndex(engine.buildList(), scene);
    if (i < 0)
        Log::Error("Unknown scene \"{}\"{} (see rampline --list-scenes)", scene,
                   NameMatch::DidYouMean(engine.buildList(), scene));
    return i;
}

HeadlessRun::HeadlessRun(Engine& engine, const AppOptions& o, double wallStart)
    : engine_(engine), options_(o), wallStart_(wallStart) {
    double seconds = o.seconds >= 0 ? o.seconds : 10.0;
    frames_ = o.frames >= 0 ? o.frames : static_cast<int64_t>(seconds * 60.0 + 0.5);
}

bool HeadlessRun::Step() {
    constexpr double kFrame = 1.0 / 60.0;
    if (done_ >= frames_ || engine_.quitRequested()) return false;
    const double t0 = options_.stats ? WallNow() : 0.0;
    engine_.Frame(kFrame);
    if (options_.stats) cpuMs_.push_back((WallNow() - t0) * 1000.0);
    ++done_;
    return done_ < frames_ && !engine_.quitRequested();
}

std::string HeadlessRun::Finish() {
    // The figures come before the JSON line, which stays the last line of the run.
    if (options_.stats) Window::PrintFrameTimes(cpuMs_);
    engine_.WriteReports();
    nlohmann::json out = engine_.report();
    out["scene"] = engine_.activeScene().name;
    out["frames"] = engine_.frameCount();
    out["game_seconds"] = std::round(engine_.time() * 1000.0) / 1000.0;
    out["wall_seconds"] = std::round((WallNow() - wallStart_) * 1000.0) / 1000.0;
    out["seed"] = options_.seed;
    // Text a scene reports (a stored player name, say) is checked on its way in, but the line is the one
    // output a headless run promises: a byte that is not UTF-8 becomes U+FFFD rather than ending the run.
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string App::RunHeadless(Engine& engine, const AppOptions& o, double wallStart) {
    HeadlessRun run(engine, o, wallStart);
    while (run.Step()) {
    }
    return run.Finish();
}

bool App::ParseWindowSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    std::optional<int> w = Numbers::ParseInteger<int>(text.substr(0, x), kMinWindowSide, kMaxWindowSide);
    std::optional<int> h = Numbers::ParseInteger<int>(text.substr(x + 1), kMinWindowSide, kMaxWindowSide);
    if (!w || !h) return false;
    width = *w;
    height = *h;
    return true;
}

int App::ParseCommandLine(const std::vector<std::string>& args, CommandLine& cl, std::string& error) {
    AppOptions& o = cl.options;
    const auto& gameOptions = State().gameOptions;
    auto fail = [&](std::string message) {
        error = std::move(message);
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string* v = nullptr;
        auto takeValue = [&] {
            if (i + 1 >= args.size()) return false;
            v = &args[++i];
            return true;
        };
        if (cl.prefsMode) {
            if (a == "--data-dir") {
                if (!takeValue()) return fail(a + " needs a folder");
                o.dataDir = *v;
            } else {
                cl.prefsArgs.push_back(a);
            }
            continue;
        }
        if (a == "prefs") {
            cl.prefsMode = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--list-scenes") {
            cl.listScenes = true;
        } else if (a == "--list-components") {
            cl.listComponents = true;
        } else if (a == "--help" || a == "-h") {
            cl.help = true;
            return 0;
        } else if (a == "--scene" || a == "--data-dir" || a == "--platform" || a == "--screenshot" ||
                   a == "--dump-scene") {
            if (!takeValue()) return fail(a + " needs a value");
            if (a == "--scene") o.scene = *v;
            else if (a == "--data-dir") o.dataDir = *v;
            else if (a == "--screenshot") o.screenshot = *v;
            else if (a == "--dump-scene") cl.dumpScene = *v;
            else {
                if (*v != "desktop" && *v != "android" && *v != "ios")
                    return fail("--platform must be desktop, android or ios");
                o.platform = *v;
            }
        } else if (a == "--threads") {
            if (!takeValue()) return fail(a + " needs a number");
            std::optional<int> n = Numbers::ParseInteger<int>(*v, 1, kMaxThreads);
            if (!n) return fail(fmt::format("--threads needs a whole number from 1 to {}, not \"{}\"", kMaxThreads, *v));
            o.threads = *n;
        } else if (a == "--seconds" || a == "--at") {
            if (!takeValue()) return fail(a + " needs a number");
            std::optional<double> d = Numbers::ParseReal(*v, 0, kMaxSeconds);
            if (!d)
                return fail(fmt::format("{} needs a number of seconds from 0 to {}, not \"{}\"", a, static_cast<int64_t>(kMaxSeconds), *v));
            (a == "--seconds" ? o.seconds : o.screenshotAt) = *d;
        } else if (a == "--window") {
            if (!takeValue()) return fail(a + " needs a size");
            if (!ParseWindowSize(*v, o.windowWidth, o.windowHeight))
                return fail(fmt::format("--window needs WIDTHxHEIGHT in pixels, {} to {} by {} to {}, not \"{}\"",
                                        kMinWindowSide, kMaxWindowSide, kMinWindowSide, kMaxWindowSide, *v));
        } else if (a == "--frames") {
            if (!takeValue()) return fail(a + " needs a number");
            std::optional<int64_t> n = Numbers::ParseInteger<int64_t>(*v, 0, kMaxFrames);
            if (!n) return fail(fmt::format("--frames needs a whole number from 0 to {}, not \"{}\"", kMaxFrames, *v));
            o.frames = *n;
        } else if (a == "--seed") {
            if (!takeValue()) return fail(a + " needs a number");
            std::optional<uint64_t> n = Numbers::ParseInteger<uint64_t>(*v);
            if (!n)
                return fail(fmt::format("--seed needs a whole number from 0 to {}, not \"{}\"",
                                        std::numeric_limits<uint64_t>::max(), *v));
            o.seed = *n;
        } else if (a.rfind("--", 0) == 0 && gameOptions.count(a.substr(2))) {
            if (!takeValue()) return fail(a + " needs a value");
            o.extra[a.substr(2)] = *v;
        } else {
            return fail("unknown argument \"" + a + "\"");
        }
    }
    return 0;
}

int App::Main(int argc, char** argv) {
    double wallStart = WallNow();
    std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine cl;
    std::string parseError;
    if (ParseCommandLine(args, cl, parseError) != 0) {
        std::fprintf(stderr, "rampline: %s\n", parseError.c_str());
        if (parseError.rfind("unknown argument", 0) == 0) Usage(stderr);
        return 2;
    }
    if (cl.help) {
        Usage(stdout);
        return 0;
    }
    AppOptions& o = State().options;
    o = std::move(cl.options);
    const bool prefsMode = cl.prefsMode, listScenes = cl.listScenes, listComponents = cl.listComponents;
    const std::string dumpScene = cl.dumpScene;
    const std::vector<std::string>& prefsArgs = cl.prefsArgs;

    // Options that cannot work together are refused rather than one of them silently ignored.
    if (o.headless && !o.screenshot.empty()) {
        std::fprintf(stderr, "rampline: --screenshot needs a window; it cannot be used with --headless\n");
        return 2;
    }
    if (o.headless && o.windowWidth > 0) {
        std::fprintf(stderr, "rampline: --window sizes a window; it cannot be used with --headless\n");
        return 2;
    }
    // A screenshot is a picture of the window: without a display there is nothing to take it of, and a
    // run that wrote no file must not look like one that did.
    if (!o.screenshot.empty() && !Window::displayAvailable()) {
        std::fprintf(stderr, "rampline: --screenshot needs a display (DISPLAY is not set); run it under Xvfb\n");
        return 2;
    }
    if (o.seconds >= 0 && o.frames >= 0) {
        std::fprintf(stderr, "rampline: give the run's length once: --seconds or --frames, not both\n");
        return 2;
    }

    if (listComponents) {
        for (const ComponentType* t : Registry::All()) {
            std::string fields;
            for (auto& f : t->fieldNames()) fields += (fields.empty() ? "" : " ") + f;
            std::printf("%s: %s\n", t->name.c_str(), fields.c_str());
        }
        return 0;
    }

    auto engineOwner = std::make_shared<Engine>();
    Engine& engine = *engineOwner;
    std::string error;
    engine.SetBuildList(SceneLoader::ReadBuildList(error));
    if (!error.empty()) {
        Log::Error("{}", error);
        return 1;
    }
    if (listScenes) {
        for (size_t i = 0; i < engine.buildList().size(); ++i) std::printf("%zu %s\n", i, engine.buildList()[i].c_str());
        return 0;
    }
    if (!dumpScene.empty()) {
        std::vector<GameObject*> roots;
        if (!SceneLoader::BuildScene(dumpScene, roots, error)) {
            Log::Error("{}", error);
            return 1;
        }
        std::printf("%s\n", SceneLoader::Dump(roots).dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        engine.DiscardStaged(roots);
        return 0;
    }

    Prefs::Open(Prefs::DefaultPath(o.dataDir));
    if (prefsMode) {
        int rc = RunPrefsCommand(prefsArgs);
        Prefs::Close();
        return rc;
    }

    // The player's graphics level, before any window exists: a race started from the command line
    // draws at the stored level from its first frame, multisampling included.
    if (Prefs::HasKey(QualitySettings::kStoredLevelKey)) {
        int32_t level = Prefs::GetInt(QualitySettings::kStoredLevelKey, QualitySettings::GetQualityLevel());
        if (level < 0 || level >= static_cast<int32_t>(QualitySettings::names().size()))
            Log::Warning("stored \"{}\" {} is not a graphics level; keeping {}", QualitySettings::kStoredLevelKey,
                         level, QualitySettings::names()[static_cast<size_t>(QualitySettings::GetQualityLevel())]);
        else
            QualitySettings::SetQualityLevel(level, true);
    }
    // Any thread count gives the same run, bit for bit; 1 keeps every step on this thread.
    // One thread unless asked: with the cars' steps, their AI and the wheels spread, a 10-racer race on
    // the shared machine was no faster on 2, 4 or 8 threads than on one (bench/README.md).
    Workers::SetCount(o.threads > 0 ? o.threads : 1);
    engine.random.Seed(o.seed);
    engine.AddSystem<PrefsSystem>();
    for (auto& hook : State().beforeRun) {
        if (int rc = hook(engine, o); rc != 0) {
            Prefs::Close();
            return rc;
        }
    }
    std::string scene = o.scene.empty() ? State().defaultScene : o.scene;
    int index = scene.empty() ? 0 : ResolveScene(engine, scene);
    if (index < 0) {
        Prefs::Close();
        return 2;
    }
    if (!o.headless && !State().windowRunner) {
        std::fprintf(stderr, "rampline: this build has no window backend; running headless\n");
        o.headless = true;
    }
    if (!engine.LoadSceneNow(index)) {
        nlohmann::json out{{"scene", engine.buildList()[static_cast<size_t>(index)]}, {"error", "scene failed to load"}};
        std::printf("%s\n", out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        Prefs::Close();
        return 1;
    }
    // What is left of the run is driven by the platform's frame loop: on the desktop it returns when the
    // run is over, in a browser at once (the page calls each frame), so the engine lives on the heap and
    // the end of the run is a callback.
    auto result = std::make_shared<int>(0);
    auto end = [engineOwner, result](int rc, const std::string& line) {
        *result = rc;
        engineOwner->Shutdown();
        Prefs::Close();
        Browser::RunEnded(line, rc);
    };
    if (o.headless) {
        // Nothing is drawn: particles are not simulated (their own random source keeps the game's intact).
        ParticleSystem::SetSimulated(false);
        AnimationSystem::SetPosing(false);  // nor are the riders and drivers posed
        EventSystem::SetLayoutOnRead(true);  // and the canvases are laid out only for a reader
        auto run = std::make_shared<HeadlessRun>(engine, o, wallStart);
        FrameLoop::Run([run] { return run->Step(); },
                       [run, end, &engine] {
                           std::string line = run->Finish();
                           ParticleSystem::SetSimulated(true);
                           AnimationSystem::SetPosing(true);
                           EventSystem::SetLayoutOnRead(false);
                           int rc = engine.exitCode();
                           end(rc, line);
                           std::printf("%s\n", line.c_str());
                           std::fflush(stdout);
                       },
                       FrameLoop::Pace::Fast);
    } else {
        State().windowRunner(engine, o, [end, &engine](int rc, const std::string& line) {
            // A runner that fell back to the headless loop has printed its JSON line, which stays the last line.
            if (!App::Options().headless)
                std::printf("game time %.2f s, %llu frames\n", engine.time(),
                            static_cast<unsigned long long>(engine.frameCount()));
            end(rc, line);
        });
    }
    return *result;
}
