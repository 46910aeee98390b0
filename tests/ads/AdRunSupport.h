#pragma once
// What the tests that run the binary with an SDK log share: a scratch folder of their own (made unique
// with mkdtemp, removed afterwards), reading the log, and the rules for which logged lines settle consent
// and which ask a network for something.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace AdRunSupport {

// A log line that initialises a network or asks it for an ad: nothing of the kind may come before
// consent is settled and the privacy panel answered.
inline bool IsRequest(const nlohmann::json& l) {
    const std::string sdk = l.value("sdk", ""), call = l.value("call", "");
    if (sdk == "admob") return call == "Initialize" || call == "Load" || call == "LoadBanner" || call == "LoadNative" || call == "Show";
    if (sdk == "vidnet") return call == "Initialize" || call == "Load" || call == "Show" || call == "BannerLoad";
    return false;
}

// The SDK log of a run: one JSON object a line.
inline std::vector<nlohmann::json> ReadLog(const std::string& path) {
    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    for (std::string text; std::getline(in, text);) lines.push_back(nlohmann::json::parse(text));
    return lines;
}

// A log line that settles the consent question (the form dismissed, or consent info that needs no form).
inline bool SettlesConsent(const nlohmann::json& l) {
    const std::string callback = l.value("callback", "");
    return l.value("sdk", "") == "consent" && (callback == "FormDismissed" || callback == "ConsentInfoUpdated");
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
