#pragma once
// An off-screen image a camera renders into and a material samples, known by name. The render system
// owns it; a Ref reads as empty once it is released.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"

class RenderTexture : public Object {
public:
    // Creates (or replaces) the texture of this name. Sizes are clamped to 1..8192. Without `mipmaps`
    // it is sampled at its own size only (a mirror image looked up at screen positions) and nothing is
    // made after each render.
    static RenderTexture* Create(const std::string& name, int width, int height, int depthBits = 16,
                                 bool mipmaps = true);
    static RenderTexture* Get(std::string_view name);
    static void Release(std::string_view name);
    static void ReleaseAll();
    static std::vector<RenderTexture*> All();

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }
    bool isPowerOfTwo() const;
    bool mipmaps() const { return mipmaps_; }
    uint64_t id() const { return id_; }  // unique per texture, for the GPU cache
    // Set by the renderer each time a camera rendered into it.
    uint64_t renderedFrame = 0;

    RenderTexture(std::string name, int w, int h, int depth, bool mipmaps = true);

private:
    std::string name_;
    int width_, height_, depthBits_;
    bool mipmaps_;
    uint64_t id_;
};
