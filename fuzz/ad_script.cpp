// An ad script (--ad-script FILE): any bytes are either refused with one error naming the file, or
// accepted, and then every value the simulated SDKs and the script player read from it has the kind and
// the range they expect; never a throw, a crash, unbounded recursion or a leak.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/sdk/SdkRuntime.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

bool Seconds(double s) { return std::isfinite(s) && s >= 0.0 && s <= Sdk::kMaxScriptSeconds; }

// Reads a section the way the SDKs read it; a value of the wrong kind would throw out of here.
void ReadInit(const char* section) {
    const nlohmann::json& init = Sdk::Section(section);
    if (!init.is_object()) return;
    (void)init.value("result", std::string("ok"));
    Check(Seconds(init.value("delay", 0.3)));
    (void)init.value("duplicate", false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TheEngine();
    static const std::string path = fuzz::ScratchDir() + "/script.json";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Sdk::Reset();
    std::string error;
    if (!Sdk::LoadScript(path, error)) {
        Check(error.rfind(path, 0) == 0);
        return 0;
    }
    // Every scripted outcome, as the networks use them up.
    for (const char* net : {"admob", "vidnet"})
        for (const char* format : {"banner", "interstitial", "rewarded", "rewardedInterstitial", "appOpen", "native"}) {
            const nlohmann::json& list = Sdk::Section(std::string(net) + "." + format);
            const size_t n = list.is_array() ? list.size() : 0;
            for (size_t i = 0; i <= n; ++i) {
                const Sdk::Outcome o = Sdk::NextLoad(net, format);
                Check(Seconds(o.delay));
                Check(std::isfinite(o.watch) && std::fabs(o.watch) <= Sdk::kMaxScriptSeconds);
            }
        }
    ReadInit("admob.init");
    ReadInit("vidnet.init");
    if (const nlohmann::json& c = Sdk::Section("consent"); c.is_object()) Check(Seconds(c.value("delay", 0.2)));
    if (const nlohmann::json& f = Sdk::Section("admob.nativeRegisterFail"); f.is_array())
        for (const auto& a : f) Check(a.is_string());
    // The actions, as the script player reads them.
    if (const nlohmann::json& actions = Sdk::Section("actions"); actions.is_array())
        for (const auto& a : actions) {
            Check(a.is_object() && a.contains("do") && a["do"].is_string());
            Check(Seconds(a.value("at", 0.0)));
            if (a["do"] == "timeScale" && a.contains("arg")) {
                const double s = a["arg"].get<double>();
                Check(std::isfinite(s) && s >= 0.0 && s <= Sdk::kMaxScriptTimeScale);
            }
        }
    return 0;
}
