/*
 * Keeps one heap-allocated material per name until Clear, so the pointers Get returns stay put as
 * the table grows.
 */
#include "platform/render/Material.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/data/Resources.h"

// Searching from position 0, rfind can match only at the start, which makes this a prefix test.
bool Material::transparent() const {
    return shader.rfind("Transparent/", 0) == 0 || shader.rfind("Particles/", 0) == 0;
}

namespace {
std::map<std::string, std::unique_ptr<Material>>& Table() {
    static std::map<std::string, std::unique_ptr<Material>> t;
    return t;
}
}  // namespace

Material* Materials::Get(const std::string& name) {
    auto& t = Table();
    auto it = t.find(name);
    if (it != t.end()) return it->second.get();
    auto m = std::make_unique<Material>();
    std::string rel = "materials/" + name + ".json";
    if (Resources::Exists(rel)) {
        if (auto text = Resources::ReadFile(rel)) {
            try {
                auto j = nlohmann::json::parse(*text);
                LoadContext ctx(Resources::Resolve(rel).value_or(rel));
                ctx.object = name;
                LoadFields(*m, j, ctx);
            } catch (const std::exception& e) {
                Log::Error("Material {}: {}", name, e.what());
                *m = Material{};
            }
        }
    }
    Material* raw = m.get();
    // Stored even when the file is absent or broken, so it is not tried again before Clear.
    t.emplace(name, std::move(m));
    return raw;
}

// Destroys the materials, so pointers from earlier Get calls must not be used afterwards.
void Materials::Clear() { Table().clear(); }
