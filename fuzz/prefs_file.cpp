// The preference store's file as it may be found on a player's disk: any bytes open as our store, as a
// fresh store after moving the file aside, or as memory only; reads give values (texts in UTF-8), a
// write and a flush work or report, `prefs list` answers. Never a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/PrefsCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log::SetQuiet(true);
    namespace fs = std::filesystem;
    const std::string dir = fuzz::ScratchDir() + "/prefs";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    const std::string path = dir + "/prefs.db";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    Prefs::Open(path);
    // Stored texts go into the headless JSON line as they are: the strict dump throws (and so ends the
    // process) on anything that is not UTF-8.
    nlohmann::json texts = nlohmann::json::array();
    for (const PrefEntry& e : Prefs::All()) {
        if (e.kind == PrefKind::String) texts.push_back(e.stringValue);
        (void)Prefs::GetInt(e.key);
        (void)Prefs::GetFloat(e.key);
        (void)Prefs::GetString(e.key);
    }
    (void)texts.dump();
    Prefs::SetInt("Currency", Prefs::GetInt("Currency") + (Prefs::GetInt("Currency") < 1000000 ? 1 : 0));
    Prefs::SetString("PlayerVehicle", "RaceCar");
    Prefs::Flush();
    std::ostringstream out, err;
    RunPrefsCommand({"list"}, out, err);
    Prefs::Close();
    fs::remove_all(dir, ec);
    return 0;
}
