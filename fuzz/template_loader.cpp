// A template file: any text becomes a template that builds (and is written back), or fails with one
// error naming the file; never a crash, unbounded recursion or a leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine& engine = fuzz::TheEngine();
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<Template> t = Resources::ParseTemplate(text, "Fuzz/Template", "assets/templates/Fuzz/Template.json", error);
    if (!t) {
        if (error.empty()) abort();
        return 0;
    }
    GameObject* root = SceneLoader::BuildTemplate(*t, nullptr, error);
    if (!root) {
        if (error.empty()) abort();
        return 0;
    }
    std::vector<GameObject*> roots{root};
    const std::string dumped = SceneLoader::Dump(roots).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    engine.DiscardStaged(roots);
    if (dumped.empty()) abort();
    return 0;
}
