#pragma once
// What a renderer looks like: a shader chosen by name, a colour and a texture.
//
// Shaders: "Standard" (lit, shadows), "Diffuse" (lit, no specular), "Unlit/Color", "Unlit/Texture",
// "Transparent/Diffuse" (lit, alpha blended, drawn after the opaque objects back to front),
// "Transparent/Unlit", "Particles/Alpha", "Particles/Additive". Unknown names draw as "Standard" with a
// warning.
// Textures: an image assets/textures/<name>.png, a render texture of that name (RenderTexture::Create), or
// one of the generated textures "white", "checker", "grid", "asphalt", "stripes", "noise".
// A lit material whose "_ReflectionTex" slot names a render texture blends it in by `reflectivity`,
// looked up at the pixel's screen position (the mirror image of a planar reflection camera).
#include <map>
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/data/Codec.h"

struct Material {
    std::string shader = "Standard";
    Color color = Color::white();
    std::string texture;          // main texture; empty = white
    Vec2 tiling{1, 1};            // main texture repeats
    float smoothness = 0.3f;      // specular strength of the lit shaders, 0..1
    Color emission = Color::black();
    float reflectivity = 0.35f;   // how much of a "_ReflectionTex" render texture shows (planar mirrors)
    std::map<std::string, std::string> textures;  // further named slots ("_ReflectionTex" -> render texture)

    template <class V> void Fields(V& v) {
        v("shader", shader);
        v("color", color);
        v("texture", texture);
        v("tiling", tiling);
        v("smoothness", smoothness);
        v("emission", emission);
        v("reflectivity", reflectivity);
    }
    bool HasProperty(std::string_view slot) const { return textures.count(std::string(slot)) != 0; }
    void SetTexture(const std::string& slot, const std::string& textureName) { textures[slot] = textureName; }
    bool transparent() const;  // drawn in the blended pass
};

// Materials shared by name between renderers (a car body that colour options re-texture). A name is
// created with defaults on first use, or loaded from assets/materials/<name>.json (a Material record).
namespace Materials {
Material* Get(const std::string& name);
void Clear();  // tests
}  // namespace Materials
