/*
 * Builds the overlay geometry of images. Image::Populate draws a triangle fan for a partial radial
 * fill, another fan for a plain colour with rounded corners, and otherwise one quad, trimmed for a
 * horizontal or vertical fill. Fan points are mapped to the screen here, while Quad takes canvas
 * units and the matrix.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

RL_COMPONENT(Image, "Image");
RL_COMPONENT(RawImage, "RawImage");

void Image::SetFillAmount(float f) { fillAmount_ = Mathf::Clamp01(f); }

namespace {
// Where a ray from the centre of `r` at `deg` (0 = up, clockwise) leaves the rectangle.
Vec2 EdgePoint(const Rect& r, float deg) {
    float a = deg * kDeg2Rad;
    float dx = std::sin(a), dy = std::cos(a);
    float hw = r.width / 2, hh = r.height / 2;
    // Distances along the ray to the side edges and to the top or bottom; the nearer one is the
    // exit. A ray parallel to an edge gets a huge distance instead of a division by zero. In a 100
    // by 40 rectangle, 90 degrees gives tx 50 and ends mid-right.
    float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f;
    float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f;
    float t = std::min(tx, ty);
    return {r.x + hw + dx * t, r.y + hh + dy * t};
}
}  // namespace

void Image::Populate(UIMesh& mesh, const Rect& r, const Mat4& m) {
    TextureRef tex{sprite, nullptr};
    Color c = drawnColor();
    float fill = imageType == ImageType::Filled ? fillAmount_ : 1.0f;
    if (fill <= 0) return;
    auto toScreen = [&](Vec2 p) {
        Vec3 q = m.MultiplyPoint3x4({p.x, p.y, 0});
        return Vec2{q.x, q.y};
    };
    auto uvOf = [&](Vec2 p) {
        return Vec2{r.width != 0 ? (p.x - r.x) / r.width : 0, r.height != 0 ? (p.y - r.y) / r.height : 0};
    };
    if (imageType == ImageType::Filled && fillMethod == FillMethod::Radial360 && fill < 1.0f) {
        // A clockwise sweep from the top (fillOrigin 0), right (1), bottom (2) or left (3).
        float start = 90.0f * static_cast<float>(fillOrigin % 4);
        float sweep = 360.0f * fill * (fillClockwise ? 1 : -1);
        // One triangle per started 10 degrees: a fill of 0.25 sweeps 90 degrees in 9 triangles.
        int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 10.0f)));
        Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        for (int i = 0; i < steps; ++i) {
            Vec2 a = EdgePoint(r, start + sweep * i / steps), b = EdgePoint(r, start + sweep * (i + 1) / steps);
            Vec2 p[3] = {toScreen(centre), toScreen(a), toScreen(b)};
            Vec2 uv[3] = {uvOf(centre), uvOf(a), uvOf(b)};
            // A counter-clockwise sweep meets its points in reverse, so the swap keeps the winding
            // the same either way.
            if (!fillClockwise) {
                std::swap(p[1], p[2]);
                std::swap(uv[1], uv[2]);
            }
            mesh.Triangle(p, uv, c, tex);
        }
        return;
    }
    float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // Position and uv are cut by the same fraction, so the picture is uncovered, not squeezed.
    // Filling 0.25 from the right of a 200-wide image at x 0 gives x0 150 and u0 0.75.
    if (imageType == ImageType::Filled && fill < 1.0f) {
        if (fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == 1) {
                x0 = x1 - r.width * fill;
                u0 = 1 - fill;
            } else {
                x1 = x0 + r.width * fill;
                u1 = fill;
            }
        } else {
            if (fillOrigin == 1) {
                y0 = y1 - r.height * fill;
                v0 = 1 - fill;
            } else {
                y1 = y0 + r.height * fill;
                v1 = fill;
            }
        }
    }
    // Limited by the trimmed size, so a bar filled to 10 units wide has a radius of at most 5.
    float rad = std::min({cornerRadius, (x1 - x0) / 2, (y1 - y0) / 2});
    if (rad > 0.5f && sprite.empty()) {
        // A rounded rectangle as a fan around its centre: eight steps per corner.
        constexpr size_t kRing = 4 * 9;  // a fixed array: drawn every frame, so no allocation
        Vec2 ring[kRing];
        // Clockwise from the top right, matching the angles below: corner k covers 90k to 90k + 90
        // degrees. Joining one corner's last point to the next one's first makes the straight
        // sides.
        Vec2 corners[4] = {{x1 - rad, y1 - rad}, {x1 - rad, y0 + rad}, {x0 + rad, y0 + rad}, {x0 + rad, y1 - rad}};
        size_t n = 0;
        for (int k = 0; k < 4; ++k)
            for (int s = 0; s <= 8; ++s) {
                float a = (90.0f * k + 90.0f * s / 8) * kDeg2Rad;  // clockwise from the top
                ring[n++] = {corners[k].x + std::sin(a) * rad, corners[k].y + std::cos(a) * rad};
            }
        Vec2 centre{(x0 + x1) / 2, (y0 + y1) / 2};
        for (size_t i = 0; i < kRing; ++i) {
            Vec2 a = ring[i], b = ring[(i + 1) % kRing];
            Vec2 p[3] = {toScreen(centre), toScreen(a), toScreen(b)};
            Vec2 uv[3] = {uvOf(centre), uvOf(a), uvOf(b)};
            mesh.Triangle(p, uv, c, tex);
        }
        return;
    }
    mesh.Quad(m, x0, y0, x1, y1, u0, v0, u1, v1, c, tex);
}

void RawImage::Populate(UIMesh& mesh, const Rect& r, const Mat4& m) {
    // Unlike Image, an empty name draws nothing rather than plain colour.
    if (texture.empty()) return;
    mesh.Quad(m, r.x, r.y, r.x + r.width, r.y + r.height, uvRect.x, uvRect.y, uvRect.x + uvRect.width,
              uvRect.y + uvRect.height, drawnColor(), TextureRef{texture, nullptr});
}
