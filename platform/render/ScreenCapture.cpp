/*
 * Turns a request into a queued capture on the render system, and writes finished pixels out as a
 * PNG.
 */
#include "platform/render/ScreenCapture.h"

#include <filesystem>
#include <vector>

#include <stb/stb_image_write.h>

#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"

bool ScreenCapture::CaptureScreenshot(const std::string& path) {
    RenderSystem* rs = RenderSystem::Get();
    if (!rs || !rs->hasPixels()) {
        Log::Error("ScreenCapture: no rendered frame to capture into {} (headless run)", path);
        return false;
    }
    return rs->QueueCapture(path);
}

bool ScreenCapture::WritePng(const std::string& path, int w, int h, const unsigned char* rgba) {
    if (w <= 0 || h <= 0 || !rgba) return false;
    // The error code overload does not throw; a folder that cannot be made shows up as a failed
    // write below.
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // GL rows start at the bottom; PNG rows at the top.
    std::vector<unsigned char> flipped(static_cast<size_t>(w) * h * 4);
    // Row y takes source row h - 1 - y: with h = 720, row 0 comes from row 719.
    for (int y = 0; y < h; ++y)
        std::copy_n(rgba + static_cast<size_t>(h - 1 - y) * w * 4, static_cast<size_t>(w) * 4,
                    flipped.data() + static_cast<size_t>(y) * w * 4);
    if (!stbi_write_png(path.c_str(), w, h, 4, flipped.data(), w * 4)) {
        Log::Error("ScreenCapture: cannot write {}", path);
        return false;
    }
    return true;
}
