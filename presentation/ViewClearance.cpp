/*
 * Works out which parts of a vehicle would spoil a view from a given eye position. PartsToHide
 * boxes each renderer with PartBox::Of and passes the box to Blocks, which first tests the eye and
 * the near-plane pyramid, then casts rays through fixed viewport points. The functions only
 * compute and return a list; hiding the parts is left to the caller. Boxes are built from the
 * current transforms on each call, so a result holds only for the pose it was computed from.
 */
#include "presentation/ViewClearance.h"

#include <cmath>
#include <limits>

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

namespace Brumo {

ViewPose ViewPose::Of(const Camera& camera, const Vec3& eye, const Quat& rotation, float nearClip) {
    ViewPose v;
    v.eye = eye;
    v.rotation = rotation;
    v.fieldOfView = camera.fieldOfView;
    v.aspect = camera.aspect();
    v.nearClip = nearClip;
    return v;
}

Vec3 ViewPose::Direction(float vx, float vy) const {
    const float h = std::tan(fieldOfView * 0.5f * kDeg2Rad);
    // Maps the viewport's 0..1 to -1..1 and scales it to a plane one metre ahead. At 60 degrees h
    // is about 0.577, so the top middle point (0.5, 1) gives (0, 0.577, 1) before rotation.
    const Vec3 local{(vx * 2.0f - 1.0f) * h * aspect, (vy * 2.0f - 1.0f) * h, 1.0f};
    return (rotation * local).Normalized();
}

std::array<Vec3, 4> ViewPose::NearCorners() const {
    const float h = std::tan(fieldOfView * 0.5f * kDeg2Rad) * nearClip;
    const float w = h * aspect;
    // The order runs round the rectangle, so neighbours in the array share an edge.
    // TouchesNearVolume relies on this for its side faces and edges.
    const Vec3 local[4] = {{-w, -h, nearClip}, {w, -h, nearClip}, {w, h, nearClip}, {-w, h, nearClip}};
    std::array<Vec3, 4> out;
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = eye + rotation * local[i];
    return out;
}

PartBox PartBox::From(const Bounds& local, const Mat4& w) {
    PartBox b;
    b.center = w.MultiplyPoint3x4(local.center);
    // Each half axis is transformed as a vector, without the translation, so it takes on the
    // part's rotation and scale and its length is the half size in the world.
    b.half = {w.MultiplyVector({local.extents.x, 0, 0}), w.MultiplyVector({0, local.extents.y, 0}),
              w.MultiplyVector({0, 0, local.extents.z})};
    return b;
}

PartBox PartBox::Of(const MeshRenderer& r) {
    const Mat4 w = r.transform()->localToWorldMatrix();
    const Mesh* mesh = r.GetMesh();
    if (!mesh) return From(Bounds{}, w);
    return From(mesh->bounds(), w);
}

// Compares against squared lengths to avoid normalising: with a half axis (2, 0, 0), an offset of
// 1.5 along x gives 3, within 4, while 2.5 gives 5 and is outside.
bool PartBox::Contains(const Vec3& p) const {
    const Vec3 d = p - center;
    for (const Vec3& a : half) {
        const float len2 = a.SqrMagnitude();
        if (len2 <= 0) {
            if (std::fabs(Vec3::Dot(d, a)) > 0) return false;
            continue;
        }
        // |d . a| <= |a|^2: within the half size along that axis.
        if (std::fabs(Vec3::Dot(d, a)) > len2) return false;
    }
    return true;
}

float PartBox::Enter(const Vec3& origin, const Vec3& direction) const {
    // Slabs along each half axis.
    float tMin = 0.0f, tMax = std::numeric_limits<float>::max();
    const Vec3 d = origin - center;
    for (const Vec3& a : half) {
        const float len = a.Magnitude();
        const Vec3 axis = len > 1e-9f ? a / len : Vec3{};
        const float o = Vec3::Dot(d, axis);
        const float v = Vec3::Dot(direction, axis);
        if (std::fabs(v) < 1e-9f) {
            // A ray parallel to the slab never crosses its faces, so it misses if it starts
            // outside and is otherwise unrestricted by this axis.
            if (std::fabs(o) > len) return -1.0f;
            continue;
        }
        float t0 = (-len - o) / v, t1 = (len - o) / v;
        // A ray running against the axis meets the far face first, so the two distances are put in
        // order.
        if (t0 > t1) std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        // The overlap of the slab intervals has run out. As tMin starts at 0, a box wholly behind
        // the origin, say from -5 to -3, also ends here; one from -1 to 2 gives 0.
        if (tMin > tMax) return -1.0f;
    }
    return tMin;
}

namespace view_clearance {

namespace {

// Projections of a point set and a box on an axis overlap.
bool Overlap(const Vec3& axis, const std::array<Vec3, 5>& points, const PartBox& box) {
    const float len2 = axis.SqrMagnitude();
    if (len2 < 1e-12f) return true;  // a degenerate axis separates nothing
    float lo = std::numeric_limits<float>::max(), hi = -lo;
    for (const Vec3& p : points) {
        const float s = Vec3::Dot(p, axis);
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    const float c = Vec3::Dot(box.center, axis);
    float r = 0;
    // The box's reach along the axis is the sum of its half axes' projections. The axis need not
    // be unit length, since both intervals scale with it; intervals that just touch count as
    // overlapping.
    for (const Vec3& a : box.half) r += std::fabs(Vec3::Dot(a, axis));
    return hi >= c - r && lo <= c + r;
}

}  // namespace

// A single axis with a gap proves the two solids apart and ends the test. They are taken to meet
// only when none of the 26 axes shows one: 3 box faces, 5 pyramid faces and 6 times 3 edge pairs.
bool TouchesNearVolume(const ViewPose& view, const PartBox& box) {
    const std::array<Vec3, 4> c = view.NearCorners();
    const std::array<Vec3, 5> pyramid = {view.eye, c[0], c[1], c[2], c[3]};
    // Box faces.
    for (const Vec3& a : box.half)
        if (!Overlap(a, pyramid, box)) return false;
    // Pyramid faces: the near plane and the four sides.
    const Vec3 forward = view.rotation * Vec3::forward();
    if (!Overlap(forward, pyramid, box)) return false;
    std::array<Vec3, 6> edges{};
    for (int i = 0; i < 4; ++i) {
        const Vec3 side0 = c[static_cast<size_t>(i)] - view.eye;
        const Vec3 side1 = c[static_cast<size_t>((i + 1) % 4)] - view.eye;
        if (!Overlap(Vec3::Cross(side0, side1), pyramid, box)) return false;
        edges[static_cast<size_t>(i)] = side0;
    }
    // Opposite sides of the near rectangle are parallel, so two directions stand for its four
    // edges, beside the four running from the eye.
    edges[4] = c[1] - c[0];
    edges[5] = c[3] - c[0];
    // Edge against edge.
    for (const Vec3& e : edges)
        for (const Vec3& a : box.half)
            if (!Overlap(Vec3::Cross(e, a), pyramid, box)) return false;
    return true;
}

const std::vector<Vec2>& SightPoints() {
    // Built on the first call and shared afterwards: 5 heights by 5 columns, 25 points.
    static const std::vector<Vec2> points = [] {
        std::vector<Vec2> p;
        for (float vy : {0.4f, 0.5f, 0.62f, 0.75f, 0.9f})
            for (float vx : {0.2f, 0.35f, 0.5f, 0.65f, 0.8f}) p.push_back({vx, vy});
        return p;
    }();
    return points;
}

bool Blocks(const ViewPose& view, const PartBox& box, float clearReach) {
    if (box.Contains(view.eye) || TouchesNearVolume(view, box)) return true;
    // Without a reach, only the near-volume tests decide.
    if (clearReach <= 0) return false;
    for (const Vec2& p : SightPoints()) {
        const float t = box.Enter(view.eye, view.Direction(p.x, p.y));
        // The reach is measured from the eye, not from the near plane; a miss is negative and must
        // not pass as close.
        if (t >= 0 && t <= clearReach) return true;
    }
    return false;
}

std::vector<MeshRenderer*> PartsToHide(GameObject* root, const ViewPose& view, float clearReach) {
    std::vector<MeshRenderer*> out;
    if (!root) return out;
    for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true))
        if (Blocks(view, PartBox::Of(*r), clearReach)) out.push_back(r);
    return out;
}

}  // namespace view_clearance
}  // namespace Brumo
