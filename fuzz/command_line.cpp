// The rampline command line: the input is the arguments, separated by NUL bytes. Every command line
// parses or is refused with a message; the race options, the scene choice and the prefs tool (on a
// scratch store) take what parsed. Never a crash, a wrapped number or an exception.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/app/App.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/PrefsCommand.h"
#include "race/RaceCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool opened = [] {
        Log::SetQuiet(true);
        return Prefs::Open(fuzz::ScratchDir() + "/cli/prefs.db");
    }();
    (void)opened;
    static const std::vector<std::string> buildList = {"Splash", "CarMenu", "MegaRamp", "Demo",
                                                       "SunsetOval", "CanyonLoop", "HarbourCircuit"};
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += static_cast<char>(data[i]);
    }
    if (size == 0) args.clear();

    CommandLine cl;
    std::string error;
    if (App::ParseCommandLine(args, cl, error) != 0) {
        if (error.empty()) abort();
        return 0;
    }
    const AppOptions& o = cl.options;
    if (o.frames > App::kMaxFrames || o.seconds > App::kMaxSeconds || o.screenshotAt > App::kMaxSeconds) abort();
    Brumo::RaceOptions race;
    if (Brumo::ParseRaceOptions(o.extra, race, error) != 0 && error.empty()) abort();
    const int index = App::SceneIndex(buildList, o.scene);
    if (index >= static_cast<int>(buildList.size())) abort();
    // The JSON line carries what the command line named.
    nlohmann::json line{{"scene", o.scene}, {"seed", o.seed}, {"frames", o.frames}};
    (void)line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (cl.prefsMode) {
        std::ostringstream out, err;
        RunPrefsCommand(cl.prefsArgs, out, err);
    }
    return 0;
}
