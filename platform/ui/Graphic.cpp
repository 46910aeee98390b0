/*
 * Turns the shapes that graphics ask for into vertices and draw commands in an overlay list. Quad
 * maps a rectangle through the element's matrix and hands its corners to QuadCorners, which, like
 * Triangle, applies the group alpha, gets a command from Command and appends vertices to it.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

OverlayCommand& UIMesh::Command(const TextureRef& tex, bool alphaTexture) {
    // Only the last command can be extended, since draw order must hold: textures A, B, A give
    // three commands. Its vertices run on from `first`, so `count` must grow by exactly what is
    // pushed.
    if (list_.commands.empty() || !(list_.commands.back().texture == tex) ||
        list_.commands.back().alphaOnlyTexture != alphaTexture) {
        OverlayCommand c;
        c.texture = tex;
        c.alphaOnlyTexture = alphaTexture;
        c.first = static_cast<uint32_t>(list_.vertices.size());
        list_.commands.push_back(c);
    }
    return list_.commands.back();
}

void UIMesh::QuadCorners(const Vec2 p[4], const Vec2 uv[4], const Color& c, const TextureRef& tex, bool alphaTexture) {
    Color k{c.r, c.g, c.b, c.a * alpha};
    // Tested before Command, so an invisible shape neither adds an empty command nor splits a
    // batch.
    if (k.a <= 0) return;
    OverlayCommand& cmd = Command(tex, alphaTexture);
    for (int i : {0, 1, 2, 0, 2, 3}) list_.vertices.push_back({p[i], uv[i], k});
    cmd.count += 6;
}

void UIMesh::Triangle(const Vec2 p[3], const Vec2 uv[3], const Color& c, const TextureRef& tex) {
    Color k{c.r, c.g, c.b, c.a * alpha};
    if (k.a <= 0) return;
    OverlayCommand& cmd = Command(tex, false);
    for (int i = 0; i < 3; ++i) list_.vertices.push_back({p[i], uv[i], k});
    cmd.count += 3;
}

void UIMesh::Quad(const Mat4& m, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                  const Color& c, const TextureRef& tex, bool alphaTexture) {
    auto at = [&](float x, float y) {
        Vec3 p = m.MultiplyPoint3x4({x, y, 0});
        return Vec2{p.x, p.y};
    };
    Vec2 p[4] = {at(x0, y0), at(x0, y1), at(x1, y1), at(x1, y0)};
    Vec2 uv[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    QuadCorners(p, uv, c, tex, alphaTexture);
}
