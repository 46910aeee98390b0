#pragma once
// The 32 object layers. Indices are fixed so that layer masks in data stay valid.
#include <cstdint>
#include <string_view>

namespace Layers {
constexpr int Default = 0;
constexpr int TransparentFX = 1;
constexpr int IgnoreRaycast = 2;
constexpr int Water = 4;
constexpr int UI = 5;
constexpr int IgnoreCollision = 8;
constexpr int Minimap = 9;
constexpr int Ground = 10;
constexpr int Count = 32;

// "Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "IgnoreCollision", "Minimap", "Ground".
int NameToLayer(std::string_view name);  // -1 when unknown
std::string_view LayerToName(int layer);   // "" when unnamed
constexpr uint32_t Mask(int layer) { return 1u << layer; }
constexpr uint32_t All = 0xffffffffu;
}  // namespace Layers
