/*
 * Builds a camera's view and projection matrices and uses them to convert points between world,
 * viewport and screen space. A camera registers with RenderSystem while enabled, and the static
 * lookups read that registry. Pixel sizes come from targetSize through pixelRect to aspect, which
 * feeds projectionMatrix, so a resized target changes the projection unless an override is set.
 * The conversions back to world space unproject the near and far ends of a line of sight and work
 * along it.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/render/ReflectionMath.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Screen.h"

RL_COMPONENT(Camera, "Camera");

namespace {
// Incremented before use in Awake, so the first camera gets 1 and 0 means Awake has not run.
uint64_t g_cameraOrder = 0;
Camera* g_current = nullptr;

struct V4 {
    float x, y, z, w;
};
V4 Mul(const Mat4& m, const V4& v) {
    return {m.at(0, 0) * v.x + m.at(0, 1) * v.y + m.at(0, 2) * v.z + m.at(0, 3) * v.w,
            m.at(1, 0) * v.x + m.at(1, 1) * v.y + m.at(1, 2) * v.z + m.at(1, 3) * v.w,
            m.at(2, 0) * v.x + m.at(2, 1) * v.y + m.at(2, 2) * v.z + m.at(2, 3) * v.w,
            m.at(3, 0) * v.x + m.at(3, 1) * v.y + m.at(3, 2) * v.z + m.at(3, 3) * v.w};
}
// Dividing by w undoes the perspective left by the inverse matrix; a w too close to zero is
// replaced so the division is defined.
Vec3 Unproject(const Mat4& inv, float x, float y, float z) {
    V4 p = Mul(inv, {x, y, z, 1});
    float w = std::fabs(p.w) > 1e-12f ? p.w : 1e-12f;
    return {p.x / w, p.y / w, p.z / w};
}
}  // namespace

namespace render_detail {
void SetCurrentCamera(Camera* c) { g_current = c; }
}  // namespace render_detail

void Camera::Awake() {
    order_ = ++g_cameraOrder;
    RenderSystem::Get();
}
void Camera::OnEnable() { RenderSystem::Register(this); }
void Camera::OnDisable() { RenderSystem::Unregister(this); }
void Camera::OnDestroy() {
    RenderSystem::Unregister(this);
    // Without this, current() could hand out a pointer to a destroyed camera.
    if (g_current == this) g_current = nullptr;
}

// Compares order_ instead of taking the first match, so the camera that woke first wins whatever
// the registry's order.
Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : RenderSystem::registeredCameras())
        if (c->isActiveAndEnabled() && c->gameObject()->CompareTag("MainCamera") && (!best || c->order_ < best->order_))
            best = c;
    return best;
}

Camera* Camera::current() { return g_current; }

std::vector<Camera*> Camera::allCameras() { return RenderSystem::cameras(); }

Vec2 Camera::targetSize() const {
    if (!targetTexture.empty())
        if (RenderTexture* rt = RenderTexture::Get(targetTexture))
            return {static_cast<float>(rt->width()), static_cast<float>(rt->height())};
    // Also reached when targetTexture names a texture that Get does not find.
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

Rect Camera::pixelRect() const {
    Vec2 s = targetSize();
    // The edges are clamped, not the width: x = -0.25 with width 0.5 gives edges 0 and 0.25, so
    // 200 pixels of an 800 pixel target.
    float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
    float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
    return {x0 * s.x, y0 * s.y, std::max(0.0f, x1 - x0) * s.x, std::max(0.0f, y1 - y0) * s.y};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Mat4 Camera::worldToCameraMatrix() const {
    if (viewOverride_) return *viewOverride_;
    // Unit scale keeps the object's own scale out of the view, so view depth stays in world units.
    return Mat4::TRS(transform()->position(), transform()->rotation(), Vec3::one()).Inverse();
}

Mat4 Camera::projectionMatrix() const {
    if (projOverride_) return *projOverride_;
    // Near stays above zero and far beyond near, because the projection divides by their
    // difference.
    float n = std::max(nearClipPlane, 1e-4f);
    float f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        return Mat4::Ortho(-w, w, -h, h, n, f);
    }
    return Mat4::Perspective(std::clamp(fieldOfView, 0.01f, 179.0f), aspect(), n, f);
}

Mat4 Camera::CalculateObliqueMatrix(const Vec4& c) const {
    return reflection::ObliqueProjection(projectionMatrix(), c);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& w) const {
    Mat4 v = worldToCameraMatrix();
    Vec3 vp = v.MultiplyPoint3x4(w);
    V4 c = Mul(projectionMatrix(), {vp.x, vp.y, vp.z, 1});
    // A point in the eye plane has w = 0 and lands on the viewport centre. Otherwise clip x = 1
    // with w = 2 gives (0.5 + 1) * 0.5 = 0.75.
    float iw = std::fabs(c.w) > 1e-12f ? 1.0f / c.w : 0.0f;
    return {(c.x * iw + 1) * 0.5f, (c.y * iw + 1) * 0.5f, vp.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& w) const {
    Vec3 vp = WorldToViewportPoint(w);
    Rect r = pixelRect();
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

ScreenRay Camera::ViewportPointToRay(const Vec2& v) const {
    Mat4 inv = (projectionMatrix() * worldToCameraMatrix()).Inverse();
    float nx = v.x * 2 - 1, ny = v.y * 2 - 1;
    // Clip z runs from -1 at the near plane to 1 at the far plane, so the ray starts on the near
    // plane, not at the eye.
    Vec3 a = Unproject(inv, nx, ny, -1), b = Unproject(inv, nx, ny, 1);
    return {a, (b - a).Normalized()};
}

ScreenRay Camera::ScreenPointToRay(const Vec2& s) const {
    Rect r = pixelRect();
    Vec2 v{r.width > 0 ? (s.x - r.x) / r.width : 0.5f, r.height > 0 ? (s.y - r.y) / r.height : 0.5f};
    return ViewportPointToRay(v);
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
    Mat4 view = worldToCameraMatrix();
    Mat4 inv = (projectionMatrix() * view).Inverse();
    float nx = v.x * 2 - 1, ny = v.y * 2 - 1;
    Vec3 a = Unproject(inv, nx, ny, -1), b = Unproject(inv, nx, ny, 1);
    float za = view.MultiplyPoint3x4(a).z, zb = view.MultiplyPoint3x4(b).z;
    // View depth changes linearly along the segment, so this holds for both perspective and
    // orthographic views. With ends at 0.3 and 1000, a depth of 10 gives t = 9.7 / 999.7, about
    // 0.0097; depths outside the ends extrapolate.
    float t = std::fabs(zb - za) > 1e-12f ? (v.z - za) / (zb - za) : 0.0f;
    return a + (b - a) * t;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const {
    Rect r = pixelRect();
    return ViewportToWorldPoint({r.width > 0 ? (s.x - r.x) / r.width : 0.5f,
                                 r.height > 0 ? (s.y - r.y) / r.height : 0.5f, s.z});
}

void Camera::Render() {
    if (RenderSystem* rs = RenderSystem::Get()) rs->RenderCamera(*this);
}
