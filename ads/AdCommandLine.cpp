// The ad options of the command line: --ad-script FILE (the faults the simulated networks inject and
// what the player does) and --ad-log FILE (one JSON line per SDK call and callback).
#include <cstdio>
#include <string>

#include "platform/app/App.h"
#include "platform/app/Platform.h"
#include "platform/sdk/SdkRuntime.h"

namespace Orvel {
namespace {

int ApplyAdOptions(Engine&, AppOptions& o) {
    Sdk::Reset();
    // A full-screen ad takes the app to the background and back, as on a phone.
    Sdk::SetPauseHandler([](bool paused) { Application::NotifyPause(paused); });
    if (auto it = o.extra.find("ad-script"); it != o.extra.end()) {
        std::string error;
        if (!Sdk::LoadScript(it->second, error)) {
            std::fprintf(stderr, "rampline: --ad-script: %s\n", error.c_str());
            return 2;
        }
    }
    if (auto it = o.extra.find("ad-log"); it != o.extra.end() && !Sdk::OpenLog(it->second)) {
        std::fprintf(stderr, "rampline: --ad-log: cannot write %s\n", it->second.c_str());
        return 2;
    }
    return 0;
}

[[maybe_unused]] const bool registered = [] {
    App::AddGameOption("ad-script", "FILE  faults of the simulated ad networks and the player's actions (JSON)");
    App::AddGameOption("ad-log", "FILE  write one JSON line per ad SDK call and callback, with the frame");
    App::SetBeforeRun(ApplyAdOptions);
    return true;
}();

}  // namespace
}  // namespace Orvel
