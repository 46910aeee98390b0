/*
 * Maps layer names to indices and back through one table in which a name's position is its layer
 * number.
 */
#include "platform/core/Layers.h"

#include <array>

namespace {
constexpr std::array<std::string_view, Layers::Count> kNames = {
    "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", "IgnoreCollision", "Minimap", "Ground"};
}

int Layers::NameToLayer(std::string_view name) {
    // Slots past the listed names are empty views, so an empty name would otherwise match one of
    // them.
    if (name.empty()) return -1;
    for (int i = 0; i < Count; ++i)
        if (kNames[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string_view Layers::LayerToName(int layer) {
    return layer >= 0 && layer < Count ? kNames[static_cast<size_t>(layer)] : std::string_view{};
}
