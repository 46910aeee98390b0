// A scene file as a modder might write it: any text loads, or fails with one error naming the file, and
// never crashes, recurses without bound or leaks. A loaded scene is also written back (--dump-scene).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/data/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine& engine = fuzz::TheEngine();
    std::vector<GameObject*> roots;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (SceneLoader::BuildSceneText(text, "assets/scenes/Fuzz.json", roots, error)) {
        const std::string dumped = SceneLoader::Dump(roots).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        engine.DiscardStaged(roots);
        if (dumped.empty()) abort();
    } else if (error.empty()) {
        abort();  // a failed load always says why
    }
    return 0;
}
