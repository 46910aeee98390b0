// The planar mirror's maths: mirroring points in a plane, a plane in a camera's view space, and the
// oblique projection that keeps a mirror camera from drawing what lies behind the mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/ReflectionMath.h"

namespace {

using reflection::Multiply;

Vec3 Mirror(const Vec3& p, const Vec4& plane) {
    float d = reflection::PlaneDistance(plane, p);
    return p - Vec3{plane.x, plane.y, plane.z} * (2 * d);
}

// Normalised device coordinates of a view-space point.
Vec3 Ndc(const Mat4& proj, const Vec3& view) {
    Vec4 c = Multiply(proj, {view.x, view.y, view.z, 1});
    return {c.x / c.w, c.y / c.w, c.z / c.w};
}

void ExpectNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

float Determinant3(const Mat4& m) {
    return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
           m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
           m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

}  // namespace

TEST(ReflectionMath, TheReflectionMatrixMirrorsPointsInThePlane) {
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* name;
        Vec3 point, normal;
    };
    const std::vector<Case> cases = {
        {"ground at 0", {0, 0, 0}, {0, 1, 0}},
        {"harbour water at -1.5", {12, -1.5f, -40}, {0, 1, 0}},
        {"a wall facing -x", {5, 0, 0}, {-1, 0, 0}},
        {"a tilted plane off the origin", {1, 2, 3}, {s, s, 0}},
    };
    const std::vector<Vec3> points = {{0, 0, 0}, {3, 7, -2}, {-10, -4, 25}, {0.5f, 100, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec4 plane = reflection::PlaneThrough(c.point, c.normal);
        const Mat4 r = reflection::ReflectionMatrix(plane);
        for (const Vec3& p : points) {
            const Vec3 m = r.MultiplyPoint3x4(p);
            ExpectNear(m, Mirror(p, plane), 1e-3f, "mirrored across the plane");
            ExpectNear(r.MultiplyPoint3x4(m), p, 1e-3f, "mirroring twice gives the point back");
            EXPECT_NEAR(reflection::PlaneDistance(plane, m), -reflection::PlaneDistance(plane, p), 1e-3f)
                << "same distance, other side";
        }
        ExpectNear(r.MultiplyPoint3x4(c.point), c.point, 1e-4f, "a point of the plane stays");
        ExpectNear(r.MultiplyVector(c.normal), -c.normal, 1e-5f, "the normal turns round");
        EXPECT_NEAR(Determinant3(r), -1.0f, 1e-5f) << "handedness flips: the mirror camera inverts winding";
        EXPECT_EQ(r.at(3, 0), 0.0f);
        EXPECT_EQ(r.at(3, 3), 1.0f);
    }
}

TEST(ReflectionMath, ACameraSpacePlaneKeepsDistancesAndTheChosenSide) {
    // A camera 3 m up, pitched down 20 degrees and turned 30 to the right; water at y = 0.5.
    const Vec3 eye{4, 3, -10};
    const Quat look = Quat::Euler(20, 30, 0);
    const Mat4 view = Mat4::TRS(eye, look, Vec3::one()).Inverse();
    const Vec3 p{0, 0.5f, 0}, n{0, 1, 0};
    const float offset = 0.02f;
    const Vec4 up = reflection::CameraSpacePlane(view, p, n, 1.0f, offset);
    const Vec4 down = reflection::CameraSpacePlane(view, p, n, -1.0f, offset);
    EXPECT_NEAR(std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z), 1.0f, 1e-5f) << "a unit normal";
    for (Vec3 w : {Vec3{0, 0.52f, 0}, Vec3{7, 2, 30}, Vec3{-3, -1, 5}, eye}) {
        const Vec3 v = view.MultiplyPoint3x4(w);
        const float expected = w.y - 0.5f - offset;  // above the shifted plane is positive
        EXPECT_NEAR(reflection::PlaneDistance(up, v), expected, 1e-4f);
        EXPECT_NEAR(reflection::PlaneDistance(down, v), -expected, 1e-4f) << "side sign -1 swaps the sides";
    }
    const Vec4 none = reflection::CameraSpacePlane(view, p, {0, 0, 0}, 1.0f, offset);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
}

// The whole mirror as a reflection renders it: a camera above the water, the mirror camera's view (the
// camera's view times the reflection), and its projection made oblique to the water in the mirror view.
class MirrorCameraTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        orthographic_ = GetParam();
        proj_ = orthographic_ ? Mat4::Ortho(-16, 16, -9, 9, 0.3f, 1000) : Mat4::Perspective(60, 16.0f / 9, 0.3f, 1000);
        view_ = Mat4::TRS(eye_, Quat::Euler(15, 10, 0), Vec3::one()).Inverse();
        const Vec4 plane = reflection::PlaneThrough(water_, normal_, offset_);
        mirror_ = reflection::ReflectionMatrix(plane);
        mirrorView_ = view_ * mirror_;
        clip_ = reflection::CameraSpacePlane(mirrorView_, water_, normal_, 1.0f, offset_);
        oblique_ = reflection::ObliqueProjection(proj_, clip_);
    }
    bool orthographic_ = false;
    const Vec3 eye_{0, 3, -10}, water_{0, 0.5f, 0}, normal_{0, 1, 0};
    const float offset_ = 0.02f;
    Mat4 proj_, view_, mirror_, mirrorView_, oblique_;
    Vec4 clip_;
};

TEST_P(MirrorCameraTest, TheMirrorCameraSeesTheSceneUpsideDownFromBelowTheWater) {
    if (!orthographic_) {
        const Vec3 mirrorEye = mirrorView_.Inverse().MultiplyPoint3x4({0, 0, 0});
        ExpectNear(mirrorEye, {0, 2 * (0.5f + offset_) - 3, -10}, 1e-4f, "the eye mirrored below the water");
        EXPECT_LT(clip_.w, 0.0f) << "the mirror camera is behind its clip plane";
    }
    // What the mirror camera draws for a point above the water lands where the camera sees the point's
    // mirror image under the water.
    for (Vec3 above : {Vec3{2, 4, 20}, Vec3{-5, 1, 8}, Vec3{0, 10, 60}}) {
        const Vec3 seen = Ndc(oblique_, mirrorView_.MultiplyPoint3x4(above));
        const Vec3 image = Ndc(proj_, view_.MultiplyPoint3x4(mirror_.MultiplyPoint3x4(above)));
        EXPECT_NEAR(seen.x, image.x, 1e-4f);
        EXPECT_NEAR(seen.y, image.y, 1e-4f);
    }
}

TEST_P(MirrorCameraTest, TheObliqueNearPlaneIsTheWater) {
    // Points of the (shifted) water plane land on the near plane.
    for (Vec3 w : {Vec3{0, 0.52f, 5}, Vec3{6, 0.52f, 30}, Vec3{-4, 0.52f, 200}})
        EXPECT_NEAR(Ndc(oblique_, mirrorView_.MultiplyPoint3x4(w)).z, -1.0f, 2e-4f) << w.x << " " << w.z;

    // Sampled through the old frustum: everything above the water stays inside the new depth range,
    // everything below it is cut off at the near plane.
    const Mat4 inv = proj_.Inverse();
    int above = 0, below = 0;
    for (float nx = -0.9f; nx <= 0.91f; nx += 0.3f)
        for (float ny = -0.9f; ny <= 0.91f; ny += 0.3f)
            for (float nz = -0.99f; nz <= 0.999f; nz += 0.09f) {
                Vec4 h = Multiply(inv, {nx, ny, nz, 1});
                const Vec3 v{h.x / h.w, h.y / h.w, h.z / h.w};
                const float side = reflection::PlaneDistance(clip_, v);
                if (std::fabs(side) < 1e-2f) continue;
                const float z = Ndc(oblique_, v).z;
                if (side > 0) {
                    ++above;
                    EXPECT_GE(z, -1.0f) << "visible " << v.x << " " << v.y << " " << v.z;
                    EXPECT_LE(z, 1.0f + 1e-4f) << "inside the far plane " << v.x << " " << v.y << " " << v.z;
                } else {
                    ++below;
                    EXPECT_LT(z, -1.0f) << "clipped " << v.x << " " << v.y << " " << v.z;
                }
            }
    EXPECT_GT(above, 50);
    EXPECT_GT(below, 20);

    // The far plane tilts no further than it must: the old far end's furthest corner on the visible side
    // lands on it, so no depth precision is given away.
    float deepest = -2;
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
            Vec4 h = Multiply(inv, {sx, sy, 1, 1});
            const Vec3 corner{h.x / h.w, h.y / h.w, h.z / h.w};
            if (reflection::PlaneDistance(clip_, corner) > 0) deepest = std::max(deepest, Ndc(oblique_, corner).z);
        }
    EXPECT_NEAR(deepest, 1.0f, 1e-3f);
}

TEST_P(MirrorCameraTest, DepthOrderIsKeptBeyondTheWater) {
    // Along rays of the mirror camera, points further away are deeper. Its view is mirrored: what lies
    // above the water is low in its picture, where the water shows it.
    for (Vec3 dir : {Vec3{0, -0.4f, 1}, Vec3{0.3f, -0.6f, 1}, Vec3{-0.5f, -0.2f, 1}}) {
        float last = -1.0f;
        int visible = 0;
        for (float t = 1; t < 900; t *= 1.4f) {
            const Vec3 v = orthographic_ ? Vec3{dir.x * 10, dir.y * 5, t} : dir.Normalized() * t;
            if (reflection::PlaneDistance(clip_, v) <= 0) continue;
            const float z = Ndc(oblique_, v).z;
            if (visible++ > 0) {
                EXPECT_GT(z, last) << "t = " << t;
            }
            last = z;
        }
        EXPECT_GT(visible, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Projections, MirrorCameraTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Orthographic" : "Perspective"; });

TEST(ReflectionMath, ACameraNotBehindThePlaneKeepsItsProjection) {
    // The depth order of an oblique projection is only right with the eye on the hidden side; anywhere
    // else the projection stays as it was rather than draw in the wrong order.
    const Mat4 persp = Mat4::Perspective(60, 1.5f, 0.3f, 1000);
    const Mat4 ortho = Mat4::Ortho(-10, 10, -10, 10, 0.3f, 1000);
    struct Case {
        const char* name;
        const Mat4* proj;
        Vec4 plane;
    };
    const float s = std::sqrt(0.5f);
    const std::vector<Case> cases = {
        {"eye on the visible side", &persp, {0, 1, 0, 1}},
        {"plane through the eye", &persp, {0, s, s, 0}},
        {"orthographic, looking away from the visible side", &ortho, {0, s, -s, -2}},
        {"the far end never reaches the visible side", &persp, {0, 0, -1, -2000}},
    };
    for (const Case& c : cases) {
        const Mat4 p = reflection::ObliqueProjection(*c.proj, c.plane);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(p.m[i], c.proj->m[i]) << c.name << " [" << i << "]";
    }
}
