#pragma once
// Images for materials and sprites, decoded on the CPU: PNG files under assets/textures/ or assets/sprites/
// and the generated textures ("white", "checker", "grid", "asphalt", "stripes", "noise", "particle").
// Rows run bottom to top, like OpenGL and render textures, so uv (0, 0) is the bottom-left corner.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ImageData {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool repeat = true;  // generated ground textures tile; sprites clamp
};

namespace Textures {
bool IsGenerated(std::string_view name);
// The image of this name, or false with one warning naming the files tried.
bool Load(std::string_view name, ImageData& out);
}  // namespace Textures
