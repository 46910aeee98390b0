#pragma once
// Who drives the frames. On the desktop the program owns its thread and loops; in a browser the page does,
// and the program gets one callback per frame (or, for a headless run, a slice of frames between the
// page's own work), so nothing blocks the page. Runners write their loop body once and hand it here.
#include <functional>

namespace FrameLoop {
enum class Pace {
    Display,  // one frame per display refresh (the window)
    Fast,     // as many frames as fit, yielding to the page now and then (headless runs)
};
// Calls `frame` until it returns false, then `done` once. Where the loop is blocking (the desktop) Run
// returns after `done`; in a browser it returns at once and the page's event loop calls back.
void Run(std::function<bool()> frame, std::function<void()> done, Pace pace);
// True where Run returns only after `done` has run.
bool blocking();
// How long a Fast slice runs before it yields to the page, in milliseconds.
inline constexpr double kSliceMs = 12.0;
}  // namespace FrameLoop
