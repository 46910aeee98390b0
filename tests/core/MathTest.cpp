/*
 * Pins down the conventions and numeric behaviour of the math types and the random source.
 * Rotations, projection and rounding are checked against results worked out by hand, while
 * smoothing and noise are held to properties that must be true at every step. Most comparisons
 * allow a small tolerance, but Yaw must match the Euler angle bit for bit, and two generators with
 * one seed must give the same integers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Random.h"

namespace {
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, AxisConventions) {
    // Positive yaw turns forward towards right; positive pitch tips forward down; positive roll tips up to the left.
    ExpectNear(Quat::Euler(0, 90, 0) * Vec3::forward(), Vec3::right());
    ExpectNear(Quat::Euler(90, 0, 0) * Vec3::forward(), Vec3::down());
    ExpectNear(Quat::Euler(0, 0, 90) * Vec3::up(), Vec3::left());
    ExpectNear(Vec3::Cross(Vec3::right(), Vec3::up()), Vec3::forward());
}

TEST(Math, EulerRoundTrip) {
    for (Vec3 e : {Vec3{10, 20, 30}, Vec3{350, 45, 5}, Vec3{0, 270, 0}, Vec3{80, 10, 200}}) {
        Vec3 back = Quat::Euler(e).EulerAngles();
        Quat q1 = Quat::Euler(e), q2 = Quat::Euler(back);
        // Compares the rotations and not the angles, because different triples can mean the same
        // turn: a yaw of 270 may come back as -90.
        EXPECT_LT(Quat::Angle(q1, q2), 0.05f) << e.x << " " << e.y << " " << e.z;
    }
}

// Game code that needs only the heading reads Yaw(); races must not change by a bit for it.
TEST(Math, YawIsTheEulerYToTheBit) {
    // A fixed seed gives the same quaternions on every run, so a mismatch can be reproduced. The
    // hand-picked ones include the zero quaternion and both poles, and the random ones are not
    // normalized.
    Random r(7);
    std::vector<Quat> qs{Quat::identity(), Quat::Euler(90, 30, 0), Quat::Euler(-90, 200, 10), Quat::Euler(89.9f, 10, 5),
                         Quat{0, 0, 0, 0}, Quat{0.5f, 0.5f, 0.5f, 0.5f}, Quat{1e-20f, 0, 0, 1}};
    for (int i = 0; i < 20000; ++i)
        qs.push_back(Quat{r.Range(-1.0f, 1.0f), r.Range(-1.0f, 1.0f), r.Range(-1.0f, 1.0f), r.Range(-1.0f, 1.0f)});
    for (int i = 0; i < 2000; ++i)  // near the poles, where the pitch locks
        qs.push_back(Quat::Euler(r.Range(89.99f, 90.0f) * (i % 2 ? 1.0f : -1.0f), r.Range(0.0f, 360.0f), r.Range(0.0f, 360.0f)));
    int differ = 0;
    for (const Quat& q : qs) {
        const float a = q.EulerAngles().y, b = q.Yaw();
        // Comparing bytes tells 0 from -0 and lets identical NaNs count as equal, neither of which
        // == would do. Every mismatch is counted, but only the first five are printed.
        if (std::memcmp(&a, &b, sizeof a) != 0 && ++differ <= 5)
            ADD_FAILURE() << q.x << " " << q.y << " " << q.z << " " << q.w << ": " << a << " vs " << b;
    }
    EXPECT_EQ(differ, 0);
}

TEST(Math, LookRotationPointsForwardAlongTheDirection) {
    Vec3 d = Vec3{3, 1, -2}.Normalized();
    ExpectNear(Quat::LookRotation(d) * Vec3::forward(), d);
    ExpectNear(Quat::LookRotation(Vec3::up()) * Vec3::forward(), Vec3::up());  // degenerate up
}

TEST(Math, AnglesAndRounding) {
    EXPECT_NEAR(Vec3::SignedAngle(Vec3::forward(), Vec3::right(), Vec3::up()), 90.0f, 1e-3f);
    // 10 - 350 is -340; the shorter way round is +20.
    EXPECT_NEAR(Mathf::DeltaAngle(350, 10), 20.0f, 1e-4f);
    // Speeds are shown with halves rounded to the even neighbour.
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    // Rounding halves up would give 4 here as well; it is 2.5 becoming 2 that tells the two rules
    // apart.
    EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
    EXPECT_EQ(Mathf::RoundToInt(87.4f), 87);
    EXPECT_EQ(Mathf::RoundToInt(-1.5f), -2);
}

TEST(Math, SmoothDampConvergesWithoutOvershoot) {
    float v = 0, x = 0;
    for (int i = 0; i < 200; ++i) {
        // The velocity v is passed by reference and carries over from step to step, so it must
        // live outside the loop. 200 steps of 0.02 cover 4 s, more than 13 times the smoothing
        // time of 0.3.
        x = Mathf::SmoothDamp(x, 10.0f, v, 0.3f, 0.02f);
        EXPECT_LE(x, 10.0f + 1e-4f);
    }
    EXPECT_NEAR(x, 10.0f, 1e-2f);
}

TEST(Math, PerlinNoiseIsSmoothAndInRange) {
    float prev = Mathf::PerlinNoise(0.0f, 0.5f);
    for (int i = 1; i < 1000; ++i) {
        float n = Mathf::PerlinNoise(i * 0.01f, 0.5f);
        EXPECT_GE(n, 0.0f);
        EXPECT_LE(n, 1.0f);
        EXPECT_LT(std::fabs(n - prev), 0.05f);
        prev = n;
    }
}

TEST(Math, MatrixInverseAndPerspective) {
    Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(10, 20, 30), {2, 2, 2});
    ExpectNear((m.Inverse() * m).MultiplyPoint({4, 5, 6}), {4, 5, 6}, 1e-3f);
    // A point straight ahead of the camera lands in the centre of clip space, inside the depth range.
    Vec3 c = Mat4::Perspective(60, 1.5f, 0.3f, 1000).MultiplyPoint({0, 0, 10});
    // Only x and y are compared with the centre; depth is checked on its own below.
    ExpectNear({c.x, c.y, 0}, {0, 0, 0});
    EXPECT_GT(c.z, -1.0f);
    EXPECT_LT(c.z, 1.0f);
}

TEST(RandomSource, RangesAndDeterminism) {
    Random a(42), b(42);
    bool sawLo = false, sawHiInt = false;
    for (int i = 0; i < 10000; ++i) {
        int x = a.Range(0, 3);
        EXPECT_EQ(x, b.Range(0, 3));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 3);  // upper bound excluded
        sawLo |= x == 0;
        sawHiInt |= x == 3;
        float f = a.Range(100.0f, 999.0f);
        // The result is dropped, but b has to draw as often as a does, or the integers would
        // differ from the next round on.
        b.Range(100.0f, 999.0f);
        EXPECT_GE(f, 100.0f);
        EXPECT_LE(f, 999.0f);
    }
    EXPECT_TRUE(sawLo);
    EXPECT_FALSE(sawHiInt);
    // An empty or reversed range gives back its lower argument.
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_EQ(a.Range(5, 2), 5);
}
