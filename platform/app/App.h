#pragma once
// The rampline command line: option parsing, the headless runner, the prefs tool, and the hand-over to
// the window backend. The game's main() calls App::Main after registering its hooks.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class Engine;

struct AppOptions {
    bool headless = false;
    std::string scene;            // name or build index; empty = the game's default
    double seconds = -1;          // headless: game seconds to run (default 10)
    int64_t frames = -1;          // headless: frames to run instead of seconds
    uint64_t seed = 1;
    std::string dataDir;          // where the preference store lives
    bool autoplay = false;        // scripted drivers take the wheel
    std::string platform = "desktop";
    bool stats = false;
    int threads = 0;              // threads for the per-racer work of a step; 0 = the default, one
    std::string screenshot;       // window: write the frame at `screenshotAt` game seconds and quit
    double screenshotAt = 1.0;
    int windowWidth = 0, windowHeight = 0;  // window: its first size in pixels (0: chosen for the desktop)
    std::map<std::string, std::string> extra;  // game options (--race, --laps, ...), without the dashes
};

// What a command line asks for, before anything runs.
struct CommandLine {
    AppOptions options;
    bool help = false;
    bool listScenes = false;
    bool listComponents = false;
    std::string dumpScene;
    bool prefsMode = false;
    std::vector<std::string> prefsArgs;  // the words after "prefs"
};

namespace App {
// The longest headless run the command line accepts: a million game seconds (over eleven days), and as
// many frames at 60 a second. Longer values are refused rather than wrapped on the way to a frame count.
inline constexpr double kMaxSeconds = 1e6;
// The most threads --threads accepts.
inline constexpr int kMaxThreads = 256;
inline constexpr int64_t kMaxFrames = 60'000'000;
// A window's side in pixels, as --window WIDTHxHEIGHT takes it.
inline constexpr int kMinWindowSide = 200;
inline constexpr int kMaxWindowSide = 8192;
// "1280x720" into its two sides, each within the limits above; false (nothing written) otherwise.
bool ParseWindowSize(const std::string& text, int& width, int& height);
// Parses the words after the program name. Returns 0, or 2 with `error` saying what is wrong (a bad
// command line); nothing is run and nothing is printed. The game options must be registered first.
int ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
// The build index `scene` names: a build index in decimal or a scene name (letter case aside: an exact
// match first); -1 when it names none.
int SceneIndex(const std::vector<std::string>& buildList, const std::string& scene);
const AppOptions& Options();
AppOptions& MutableOptions();
// Game options the parser accepts with one value (e.g. "race", "laps"). Unknown options are errors.
void AddGameOption(const std::string& name, const std::string& help);
// Runs after the store is opened and before the first scene loads; returns a non-zero exit code to stop.
// Several hooks may be added; they run in the order they were added.
void SetBeforeRun(std::function<int(Engine&, AppOptions&)> hook);
// The scene to load when --scene is not given.
void SetDefaultScene(const std::string& scene);
// The scene a run starts in: --scene as a name (an index is looked up in the build list), else the
// default scene; empty when it names no scene.
std::string StartSceneName(const Engine& engine, const AppOptions& options);
// A windowed frame loop, provided by the window backend. It hands its frames to FrameLoop and calls
// `done` with the exit code (and the JSON line when it fell back to a headless run, else "") when the
// run is over, which on the desktop is before it returns.
using WindowRunner = std::function<void(Engine&, const AppOptions&, std::function<void(int, const std::string&)> done)>;
void SetWindowRunner(WindowRunner runner);
// Parses the command line, sets up the engine and runs. Returns the process exit code.
int Main(int argc, char** argv);
// Resolves --scene (a name, in any case, or an index) against the build list; -1 with an error line when
// unknown, which offers the closest scene name when there is one.
int ResolveScene(const Engine& engine, const std::string& scene);
// The headless loop: runs frames of 1/60 s and returns the JSON line (without printing it).
std::string RunHeadless(Engine& engine, const AppOptions& options, double wallStartSeconds);
}  // namespace App

// One headless run a frame at a time, for a loop someone else drives (App::RunHeadless is its loop).
class HeadlessRun {
public:
    HeadlessRun(Engine& engine, const AppOptions& options, double wallStartSeconds);
    // Runs one frame of 1/60 s; false when the run is over (its length reached or a quit requested).
    bool Step();
    // The run's JSON line (after --stats' figures, printed first).
    std::string Finish();

private:
    Engine& engine_;
    AppOptions options_;
    double wallStart_;
    int64_t frames_ = 0, done_ = 0;
    std::vector<double> cpuMs_;
};
