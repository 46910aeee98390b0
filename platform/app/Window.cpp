#include "platform/app/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/app/App.h"
#include "platform/core/Engine.h"

namespace {
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void Window::FrameTimeFigures(std::vector<double> ms, double& median, double& p99) {
    median = p99 = 0;
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto rank = [&](double q) {
        // Nearest rank: the smallest value with at least q of the samples at or below it.
        size_t k = static_cast<size_t>(std::ceil(q * static_cast<double>(ms.size())));
        return ms[std::clamp<size_t>(k, 1, ms.size()) - 1];
    };
    median = rank(0.5);
    p99 = rank(0.99);
}

bool Window::displayAvailable() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

int Window::Run(Engine& engine, const AppOptions& options) {
    std::fprintf(stderr, "rampline: no window backend yet; running headless\n");
    App::MutableOptions().headless = true;
    std::string line = App::RunHeadless(engine, options, Now());
    std::printf("%s\n", line.c_str());
    return 0;
}
