#include "platform/app/FrameLoop.h"

#include <memory>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

namespace {
struct Loop {
    std::function<bool()> frame;
    std::function<void()> done;
    FrameLoop::Pace pace;
};

void Tick(void* arg) {
    auto* loop = static_cast<Loop*>(arg);
    bool more = true;
    if (loop->pace == FrameLoop::Pace::Fast) {
        const double start = emscripten_get_now();
        while ((more = loop->frame()) && emscripten_get_now() - start < FrameLoop::kSliceMs) {
        }
    } else {
        more = loop->frame();
    }
    if (more) return;
    emscripten_cancel_main_loop();
    std::unique_ptr<Loop> owned(loop);
    auto done = std::move(owned->done);
    owned.reset();
    if (done) done();
}
}  // namespace

void FrameLoop::Run(std::function<bool()> frame, std::function<void()> done, Pace pace) {
    auto* loop = new Loop{std::move(frame), std::move(done), pace};
    // Not an endless loop from C++'s side: Run returns and the caller's stack unwinds normally, so
    // everything the frame needs lives in the callbacks.
    emscripten_set_main_loop_arg(&Tick, loop, 0, false);
    // A headless run does not wait for the display; it goes on as soon as the page has had its turn.
    if (pace == Pace::Fast) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 1);
}

bool FrameLoop::blocking() { return false; }

#else

void FrameLoop::Run(std::function<bool()> frame, std::function<void()> done, Pace) {
    while (frame()) {
    }
    if (done) done();
}

bool FrameLoop::blocking() { return true; }

#endif
