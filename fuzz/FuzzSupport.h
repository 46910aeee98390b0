#pragma once
// What the fuzz targets share: one engine for the whole run, a quiet log, a scratch folder.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace fuzz {

// The engine the loaders build into; created once, on the first input.
inline Engine& TheEngine() {
    static Engine* engine = [] {
        Log::SetQuiet(true);
        return new Engine();
    }();
    return *engine;
}

// A folder of this process's own, in memory when the machine has /dev/shm; removed when the process ends.
inline const std::string& ScratchDir() {
    static std::string dir;
    if (dir.empty()) {
        std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        dir = base + "/rampline-fuzz-XXXXXX";
        if (!mkdtemp(dir.data())) abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
    }
    return dir;
}

}  // namespace fuzz
