#pragma once
// What the tests that run the binary with an SDK log share: a scratch folder of their own (made unique
// with mkdtemp, removed afterwards) and the rule for which logged calls ask a network for something.
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace AdRunSupport {

// A log line that initialises a network or asks it for an ad: nothing of the kind may come before
// consent is settled and the privacy panel answered.
inline bool IsRequest(const nlohmann::json& l) {
    const std::string sdk = l.value("sdk", ""), call = l.value("call", "");
    if (sdk == "admob") return call == "Initialize" || call == "Load" || call == "LoadBanner" || call == "LoadNative" || call == "Show";
    if (sdk == "vidnet") return call == "Initialize" || call == "Load" || call == "Show" || call == "BannerLoad";
    return false;
}

class Scratch {
public:
    explicit Scratch(const char* prefix = "rl-adrun-") {
        std::string d = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
        dir = mkdtemp(d.data());
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string dir;
};

}  // namespace AdRunSupport
