/*
 * Keeps named render textures in one process-wide table that owns them and is searched by name.
 * Create releases any texture already under the name before adding the new one, so a name appears
 * there once. The pointers handed out last until that texture's release.
 */
#include "platform/render/RenderTexture.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/render/RenderSystem.h"

namespace {
std::vector<std::unique_ptr<RenderTexture>>& Table() {
    static std::vector<std::unique_ptr<RenderTexture>> t;
    return t;
}
// Ids are not reused, so a replacement under the same name cannot match what the backend holds for
// the old texture.
std::atomic<uint64_t> g_nextId{1};
}  // namespace

RenderTexture::RenderTexture(std::string name, int w, int h, int depth, bool mipmaps)
    : name_(std::move(name)),
      width_(std::clamp(w, 1, 8192)),
      height_(std::clamp(h, 1, 8192)),
      depthBits_(depth),
      mipmaps_(mipmaps),
      id_(g_nextId++) {}

bool RenderTexture::isPowerOfTwo() const {
    // Clearing the lowest set bit leaves zero only for a single bit: 256 & 255 is 0, but 768 & 767
    // is 512.
    auto pow2 = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    return pow2(width_) && pow2(height_);
}

RenderTexture* RenderTexture::Create(const std::string& name, int width, int height, int depthBits, bool mipmaps) {
    Release(name);
    Table().push_back(std::make_unique<RenderTexture>(name, width, height, depthBits, mipmaps));
    return Table().back().get();
}

RenderTexture* RenderTexture::Get(std::string_view name) {
    for (auto& t : Table())
        if (t->name() == name) return t.get();
    return nullptr;
}

void RenderTexture::Release(std::string_view name) {
    auto& t = Table();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i]->name() == name) {
            if (Engine::current())
                if (auto* rs = Engine::current()->GetSystem<RenderSystem>()) rs->backend().ForgetRenderTexture(t[i]->id());
            // `name` may point into the texture destroyed here, as it does from ReleaseAll, so it
            // must not be read afterwards.
            t.erase(t.begin() + static_cast<long>(i));
            return;
        }
}

void RenderTexture::ReleaseAll() {
    while (!Table().empty()) Release(Table().back()->name());
}

std::vector<RenderTexture*> RenderTexture::All() {
    std::vector<RenderTexture*> out;
    for (auto& t : Table()) out.push_back(t.get());
    return out;
}
