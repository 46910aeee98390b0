/*
 * Builds an image from its name. Load tries the generated names first, painting most of them pixel
 * by pixel through Fill, and only then looks for a PNG file, so a file called like a generated
 * texture is not reached. The result has 4 bytes per pixel, and a failed load leaves the image
 * empty at 0 x 0 for the caller to replace.
 */
#include "platform/render/Textures.h"

#include <cmath>
#include <set>

#include <stb/stb_image.h>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/data/Resources.h"

namespace {
// Calls fn for each channel of each pixel with c running from 0 to 3 in order, which asphalt
// relies on. The fixed seed makes a texture come out the same on every call.
void Fill(ImageData& img, int size, uint8_t (*fn)(int x, int y, int c, int size, Random& r)) {
    img.width = img.height = size;
    img.rgba.resize(static_cast<size_t>(size) * size * 4);
    Random r(7);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int c = 0; c < 4; ++c) img.rgba[(static_cast<size_t>(y) * size + x) * 4 + c] = fn(x, y, c, size, r);
}
// Clamping first keeps values such as 1.2 from wrapping round in the byte: they give 255.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }
}  // namespace

// Has to list the same names as the branches in Load.
bool Textures::IsGenerated(std::string_view n) {
    return n == "white" || n == "checker" || n == "grid" || n == "asphalt" || n == "stripes" || n == "noise" ||
           n == "particle";
}

bool Textures::Load(std::string_view name, ImageData& out) {
    out = ImageData{};
    if (name == "white" || name.empty()) {
        out.width = out.height = 1;
        out.rgba = {255, 255, 255, 255};
        return true;
    }
    if (name == "checker") {
        // Two greys in 8 x 8 squares: reads as a test-track surface under any colour.
        Fill(out, 64, [](int x, int y, int c, int, Random&) -> uint8_t {
            if (c == 3) return 255;
            return ((x / 8 + y / 8) % 2) ? 235 : 190;
        });
        return true;
    }
    if (name == "grid") {
        Fill(out, 128, [](int x, int y, int c, int, Random&) -> uint8_t {
            if (c == 3) return 255;
            bool line = x % 64 < 2 || y % 64 < 2;
            bool fine = x % 16 == 0 || y % 16 == 0;
            return line ? 150 : fine ? 205 : 225;
        });
        return true;
    }
    if (name == "asphalt") {
        Fill(out, 128, [](int x, int y, int c, int, Random& r) -> uint8_t {
            if (c == 3) return 255;
            // Computed once per pixel, at c = 0, and kept for c = 1 and 2 so that the pixel stays
            // grey. It is static because fn is a plain function pointer and its lambda cannot
            // capture.
            static float grain;
            if (c == 0) grain = 0.82f + r.value() * 0.18f + 0.05f * Mathf::PerlinNoise(x * 0.11f, y * 0.11f);
            return Byte(grain * 0.95f);
        });
        return true;
    }
    if (name == "stripes") {
        // Kerb stripes: red and white across u.
        Fill(out, 64, [](int x, int, int c, int, Random&) -> uint8_t {
            bool red = (x / 16) % 2 == 0;
            if (c == 3) return 255;
            if (red) return c == 0 ? 220 : 40;
            return 245;
        });
        return true;
    }
    if (name == "noise") {
        Fill(out, 128, [](int x, int y, int c, int, Random&) -> uint8_t {
            if (c == 3) return 255;
            float n = 0.5f * Mathf::PerlinNoise(x * 0.06f, y * 0.06f) + 0.3f * Mathf::PerlinNoise(x * 0.21f, y * 0.21f) +
                      0.2f * Mathf::PerlinNoise(x * 0.5f, y * 0.5f);
            return Byte(0.72f + 0.35f * n);
        });
        return true;
    }
    if (name == "particle") {
        Fill(out, 64, [](int x, int y, int c, int s, Random&) -> uint8_t {
            if (c < 3) return 255;
            float dx = (x + 0.5f) / s * 2 - 1, dy = (y + 0.5f) / s * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            // Alpha fades from the centre to 0 at distance 1: at d = 0.5 it is 0.5^1.6, about
            // 0.33, or 84 as a byte.
            return Byte(std::pow(Mathf::Clamp01(1 - d), 1.6f));
        });
        out.repeat = false;
        return true;
    }
    std::string tried;
    for (const char* dir : {"textures/", "sprites/"}) {
        std::string rel = std::string(dir) + std::string(name) + ".png";
        auto path = Resources::Resolve(rel);
        if (!path) continue;
        // Collects just the paths that resolved; if none did, the warning says there is no such
        // file.
        tried += (tried.empty() ? "" : ", ") + *path;
        // stb delivers the top row first unless told otherwise.
        stbi_set_flip_vertically_on_load(1);
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(path->c_str(), &w, &h, &n, 4);
        if (!px) continue;
        out.width = w;
        out.height = h;
        out.rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
        out.repeat = std::string_view(dir) == "textures/";
        stbi_image_free(px);
        return true;
    }
    static std::set<std::string, std::less<>> warned;
    if (!warned.count(name)) {
        warned.emplace(name);
        Log::Warning("Texture \"{}\" not found ({}); drawing white", name, tried.empty() ? "no such file" : tried);
    }
    return false;
}
