#include "platform/app/App.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "platform/app/PrefsSystem.h"
#include "platform/app/Window.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Registry.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/PrefsCommand.h"

namespace {
// Other files register options, hooks and the window runner from their static initialisers, which may run
// before this file's: everything here is a function-local static, built on first use.
struct AppState {
    AppOptions options;
    std::map<std::string, std::string> gameOptions;  // name -> help
    std::vector<std::function<int(Engine&, AppOptions&)>> beforeRun;
    std::function<int(Engine&, const AppOptions&)> windowRunner;
    std::string defaultScene;
};
AppState& State() {
    static AppState state;
    return state;
}

double WallNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: rampline [--headless] [--scene NAME|INDEX] [--seconds S | --frames N] [--seed N]\n"
                 "                [--data-dir DIR] [--autoplay] [--platform desktop|android|ios]\n"
                 "                [--screenshot FILE --at SECONDS] [--stats]\n"
                 "       rampline --list-scenes | --list-components | --dump-scene NAME\n"
                 "       rampline prefs list | get KEY | set KEY VALUE --int|--float|--string | delete KEY | delete-all\n");
    for (auto& [name, help] : State().gameOptions) std::fprintf(out, "  --%s %s\n", name.c_str(), help.c_str());
}

bool ParseNumber(const std::string& s, double& out) {
    try {
        size_t n = 0;
        out = std::stod(s, &n);
        return n == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}
}  // namespace

const AppOptions& App::Options() { return State().options; }
AppOptions& App::MutableOptions() { return State().options; }
void App::AddGameOption(const std::string& name, const std::string& help) { State().gameOptions[name] = help; }
void App::SetBeforeRun(std::function<int(Engine&, AppOptions&)> hook) { State().beforeRun.push_back(std::move(hook)); }
void App::SetDefaultScene(const std::string& scene) { State().defaultScene = scene; }
void App::SetWindowRunner(std::function<int(Engine&, const AppOptions&)> r) { State().windowRunner = std::move(r); }

std::string App::StartSceneName(const Engine& engine, const AppOptions& o) {
    const std::string scene = o.scene.empty() ? State().defaultScene : o.scene;
    if (scene.empty()) return engine.buildList().empty() ? std::string() : engine.buildList().front();
    if (std::all_of(scene.begin(), scene.end(), ::isdigit)) {
        size_t i = scene.size() <= 9 ? std::stoul(scene) : engine.buildList().size();
        return i < engine.buildList().size() ? engine.buildList()[i] : std::string();
    }
    return engine.BuildIndexOf(scene) >= 0 ? scene : std::string();
}

int App::ResolveScene(const Engine& engine, const std::string& scene) {
    if (!scene.empty() && std::all_of(scene.begin(), scene.end(), ::isdigit)) {
        int i = std::stoi(scene);
        if (i < static_cast<int>(engine.buildList().size())) return i;
    } else {
        int i = engine.BuildIndexOf(scene);
        if (i >= 0) return i;
    }
    Log::Error("Unknown scene \"{}\" (see rampline --list-scenes)", scene);
    return -1;
}

std::string App::RunHeadless(Engine& engine, const AppOptions& o, double wallStart) {
    constexpr double kFrame = 1.0 / 60.0;
    double seconds = o.seconds >= 0 ? o.seconds : 10.0;
    int64_t frames = o.frames >= 0 ? o.frames : static_cast<int64_t>(seconds * 60.0 + 0.5);
    std::vector<double> cpuMs;
    for (int64_t i = 0; i < frames && !engine.quitRequested(); ++i) {
        const double t0 = o.stats ? WallNow() : 0.0;
        engine.Frame(kFrame);
        if (o.stats) cpuMs.push_back((WallNow() - t0) * 1000.0);
    }
    // The figures come before the JSON line, which stays the last line of the run.
    if (o.stats) Window::PrintFrameTimes(cpuMs);
    engine.WriteReports();
    nlohmann::json out = engine.report();
    out["scene"] = engine.activeScene().name;
    out["frames"] = engine.frameCount();
    out["game_seconds"] = std::round(engine.time() * 1000.0) / 1000.0;
    out["wall_seconds"] = std::round((WallNow() - wallStart) * 1000.0) / 1000.0;
    out["seed"] = o.seed;
    return out.dump();
}

int App::Main(int argc, char** argv) {
    double wallStart = WallNow();
    std::vector<std::string> args(argv + 1, argv + argc);
    AppOptions& o = State().options;
    const auto& gameOptions = State().gameOptions;
    std::vector<std::string> prefsArgs;
    bool prefsMode = false, listScenes = false, listComponents = false;
    std::string dumpScene;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "rampline: %s needs %s\n", a.c_str(), what);
                return nullptr;
            }
            return &args[++i];
        };
        if (prefsMode) {
            if (a == "--data-dir") {
                auto v = value("a folder");
                if (!v) return 2;
                o.dataDir = *v;
            } else {
                prefsArgs.push_back(a);
            }
            continue;
        }
        if (a == "prefs" && i == 0) {
            prefsMode = true;
        } else if (a == "prefs") {
            prefsMode = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--list-scenes") {
            listScenes = true;
        } else if (a == "--list-components") {
            listComponents = true;
        } else if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--scene" || a == "--data-dir" || a == "--platform" || a == "--screenshot" ||
                   a == "--dump-scene") {
            auto v = value("a value");
            if (!v) return 2;
            if (a == "--scene") o.scene = *v;
            else if (a == "--data-dir") o.dataDir = *v;
            else if (a == "--screenshot") o.screenshot = *v;
            else if (a == "--dump-scene") dumpScene = *v;
            else {
                if (*v != "desktop" && *v != "android" && *v != "ios") {
                    std::fprintf(stderr, "rampline: --platform must be desktop, android or ios\n");
                    return 2;
                }
                o.platform = *v;
            }
        } else if (a == "--seconds" || a == "--frames" || a == "--seed" || a == "--at") {
            auto v = value("a number");
            if (!v) return 2;
            double d;
            if (!ParseNumber(*v, d) || d < 0) {
                std::fprintf(stderr, "rampline: %s needs a non-negative number, not \"%s\"\n", a.c_str(), v->c_str());
                return 2;
            }
            if (a == "--seconds") o.seconds = d;
            else if (a == "--frames") o.frames = static_cast<int64_t>(d);
            else if (a == "--seed") o.seed = static_cast<uint64_t>(d);
            else o.screenshotAt = d;
        } else if (a.rfind("--", 0) == 0 && gameOptions.count(a.substr(2))) {
            auto v = value("a value");
            if (!v) return 2;
            o.extra[a.substr(2)] = *v;
        } else {
            std::fprintf(stderr, "rampline: unknown argument \"%s\"\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }

    // Options that cannot work together are refused rather than one of them silently ignored.
    if (o.headless && !o.screenshot.empty()) {
        std::fprintf(stderr, "rampline: --screenshot needs a window; it cannot be used with --headless\n");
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

    Engine engine;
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
        std::printf("%s\n", SceneLoader::Dump(roots).dump(2).c_str());
        engine.DiscardStaged(roots);
        return 0;
    }

    Prefs::Open(Prefs::DefaultPath(o.dataDir));
    if (prefsMode) {
        int rc = RunPrefsCommand(prefsArgs);
        Prefs::Close();
        return rc;
    }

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
        std::printf("%s\n", out.dump().c_str());
        Prefs::Close();
        return 1;
    }
    int rc = 0;
    if (o.headless) {
        std::string line = RunHeadless(engine, o, wallStart);
        engine.Shutdown();
        Prefs::Close();
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    } else {
        rc = State().windowRunner(engine, o);
        // A runner that fell back to the headless loop has printed its JSON line, which stays the last line.
        if (!o.headless)
            std::printf("game time %.2f s, %llu frames\n", engine.time(), static_cast<unsigned long long>(engine.frameCount()));
        engine.Shutdown();
        Prefs::Close();
    }
    return rc;
}
