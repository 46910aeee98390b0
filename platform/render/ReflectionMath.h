#pragma once
// The maths of a planar mirror: the reflection matrix of a plane, a world plane brought into a camera's
// view space, and a projection whose near plane is moved onto an arbitrary clip plane (so that a mirror
// camera draws nothing on the far side of the mirror).
//
// Planes are Vec4 (a, b, c, d): the points with a*x + b*y + c*z + d = 0, (a, b, c) the unit normal; the
// side the normal points to is positive. View space is the game's camera space (the camera looks along
// +Z), clip space OpenGL's (-w <= z <= w), matrices column-major as everywhere in the engine.
#include <cmath>

#include "platform/core/Math.h"

namespace reflection {

inline Vec4 Multiply(const Mat4& m, const Vec4& v) {
    return {m.at(0, 0) * v.x + m.at(0, 1) * v.y + m.at(0, 2) * v.z + m.at(0, 3) * v.w,
            m.at(1, 0) * v.x + m.at(1, 1) * v.y + m.at(1, 2) * v.z + m.at(1, 3) * v.w,
            m.at(2, 0) * v.x + m.at(2, 1) * v.y + m.at(2, 2) * v.z + m.at(2, 3) * v.w,
            m.at(3, 0) * v.x + m.at(3, 1) * v.y + m.at(3, 2) * v.z + m.at(3, 3) * v.w};
}

inline float PlaneDistance(const Vec4& plane, const Vec3& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// The plane through `point` with unit `normal`, moved `offset` along the normal.
inline Vec4 PlaneThrough(const Vec3& point, const Vec3& normal, float offset = 0.0f) {
    return {normal.x, normal.y, normal.z, -Vec3::Dot(normal, point) - offset};
}

// Mirrors world points in `plane` (unit normal): p' = p - 2 (n.p + d) n. Its own inverse; it flips
// handedness, so a camera looking through it must draw with the triangle winding inverted.
inline Mat4 ReflectionMatrix(const Vec4& plane) {
    const float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
    Mat4 r;
    r.at(0, 0) = 1 - 2 * a * a; r.at(0, 1) = -2 * a * b;    r.at(0, 2) = -2 * a * c;    r.at(0, 3) = -2 * a * d;
    r.at(1, 0) = -2 * b * a;    r.at(1, 1) = 1 - 2 * b * b; r.at(1, 2) = -2 * b * c;    r.at(1, 3) = -2 * b * d;
    r.at(2, 0) = -2 * c * a;    r.at(2, 1) = -2 * c * b;    r.at(2, 2) = 1 - 2 * c * c; r.at(2, 3) = -2 * c * d;
    r.at(3, 0) = 0;             r.at(3, 1) = 0;             r.at(3, 2) = 0;             r.at(3, 3) = 1;
    return r;
}

// The world plane through `point` + `normal` * `offset` with that normal, in the view space of
// `worldToCamera`. `sideSign` 1 keeps the side the normal points to as the positive one, -1 swaps them.
// A normal that vanishes in view space (length at most 1e-5) gives a zero normal.
inline Vec4 CameraSpacePlane(const Mat4& worldToCamera, const Vec3& point, const Vec3& normal, float sideSign,
                             float offset) {
    Vec3 p = worldToCamera.MultiplyPoint3x4(point + normal * offset);
    Vec3 n = worldToCamera.MultiplyVector(normal).Normalized() * sideSign;
    return {n.x, n.y, n.z, -Vec3::Dot(p, n)};
}

// `projection` with its near plane replaced by `clipPlane` (view space, the visible side positive): a
// point on the plane lands on the near plane (NDC z = -1), points on the visible side keep their depth
// order, and the far plane is tilted just enough to keep the old frustum's visible part inside.
//
// That only works for a camera behind the plane, the eye on the hidden side (clipPlane.w < 0; for an
// orthographic projection, looking towards the visible side: clipPlane.z > 0), which is where a mirror
// camera always is. A camera anywhere else would get its depth order reversed, so it keeps the ordinary
// projection; so does a plane that the frustum's far end does not reach.
inline Mat4 ObliqueProjection(const Mat4& projection, const Vec4& clipPlane) {
    const float rowW[4] = {projection.at(3, 0), projection.at(3, 1), projection.at(3, 2), projection.at(3, 3)};
    const bool orthographic = rowW[0] == 0.0f && rowW[1] == 0.0f && rowW[2] == 0.0f;
    const bool behind = orthographic ? clipPlane.z > 0.0f : clipPlane.w < 0.0f;
    if (!behind) return projection;
    auto sgn = [](float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); };
    // The far corner of the frustum furthest out on the plane's visible side, back in view space.
    const Vec4 q = Multiply(projection.Inverse(), {sgn(clipPlane.x), sgn(clipPlane.y), 1.0f, 1.0f});
    const float wq = rowW[0] * q.x + rowW[1] * q.y + rowW[2] * q.z + rowW[3] * q.w;
    const float cq = clipPlane.x * q.x + clipPlane.y * q.y + clipPlane.z * q.z + clipPlane.w * q.w;
    if (std::fabs(cq) < 1e-12f) return projection;
    // The clip z row becomes a*c - w-row: every point of the plane then has z = -w; `a` puts q on the far
    // plane (z = w).
    const float a = 2.0f * wq / cq;
    if (!(a > 0.0f) || !std::isfinite(a)) return projection;
    Mat4 p = projection;
    p.at(2, 0) = a * clipPlane.x - rowW[0];
    p.at(2, 1) = a * clipPlane.y - rowW[1];
    p.at(2, 2) = a * clipPlane.z - rowW[2];
    p.at(2, 3) = a * clipPlane.w - rowW[3];
    return p;
}

}  // namespace reflection
