/*
 * Picks a marker size by searching the scene name for letters, then builds the marker from its
 * template at that size.
 */
#include "race/RaceMarkers.h"

#include "platform/core/Engine.h"
#include "platform/data/Resources.h"

namespace Brumo {

float RaceMarkers::OpponentSize(std::string_view scene) {
    auto has = [scene](std::string_view s) { return scene.find(s) != std::string_view::npos; };
    // Tested before the largest class, so a name holding both "GL" and "MC" gets 250; mixed case
    // such as "Gl" matches neither.
    if (has("GL") || has("gl")) return kLargeTrackSize;
    if (has("MC") || has("mc")) return kLargestTrackSize;
    return kStandardSize;
}

GameObject* RaceMarkers::Place(const TemplateRef& marker, float size) {
    if (!marker) return nullptr;
    const Template* t = marker.get();
    if (!t) return nullptr;
    GameObject* go = Engine::current()->Instantiate(*t);
    if (go) go->transform()->SetLocalScale({size, 0.1f, size});
    return go;
}

}  // namespace Brumo
