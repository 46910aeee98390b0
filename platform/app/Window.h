#pragma once
// The window: SDL2 with an OpenGL 3.3 core context (in a browser, the page's canvas with OpenGL ES 3.0), vsync, resizable, full-screen toggle (F11 or
// Alt+Return). It registers itself as the App's window runner; the runner drives Engine::Frame with the
// real frame time and falls back to the headless loop, with a line on stderr, when no display can be
// opened.
//   --screenshot FILE --at S  runs frames of 1/60 s (so the picture is the same on a slow machine), writes
//                             the frame at game time S and quits
//   --stats                   prints the median and 99th percentile of the CPU frame time on exit
#include <functional>
#include <string>
#include <vector>

class Engine;
struct AppOptions;

namespace Window {
// Opens the window and hands its frames to FrameLoop; `done` gets the exit code when the window closes
// (and the JSON line when it fell back to a headless run).
void Run(Engine& engine, const AppOptions& options, std::function<void(int, const std::string&)> done);
// Median and 99th percentile (nearest rank) of frame times in milliseconds; 0 for none.
void FrameTimeFigures(std::vector<double> ms, double& median, double& p99);
// Prints the median and 99th percentile of per-frame CPU times (ms) on one line of stdout.
void PrintFrameTimes(const std::vector<double>& ms, const char* what = "frame time (CPU)");
bool displayAvailable();
// The window's first size for a desktop whose usable area is `desktopW` x `desktopH` pixels: the largest
// 16:9 size that takes at most 85 % of it, never below 640 x 360 unless the desktop itself is smaller.
// Screenshot runs keep 1280 x 720, so their pictures do not depend on the machine.
void InitialSize(int desktopW, int desktopH, int& w, int& h);
}  // namespace Window
