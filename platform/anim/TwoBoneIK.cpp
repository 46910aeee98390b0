#include "platform/anim/TwoBoneIK.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"

namespace ik {
namespace {
// Below this a bone or a distance counts as none (metres): a rig is never this small.
constexpr float kTiny = 1e-6f;

// A unit direction across `dir`, chosen the same way every time.
Vec3 AnyAcross(const Vec3& dir) {
    Vec3 a = Vec3::Cross(dir, std::fabs(dir.y) < 0.9f ? Vec3::up() : Vec3::right());
    return a.Normalized();
}
}  // namespace

Quat RotationBetween(const Vec3& from, const Vec3& to) {
    Vec3 a = from.Normalized(), b = to.Normalized();
    float d = Vec3::Dot(a, b);
    if (d < -0.999999f) {
        Vec3 axis = AnyAcross(a);
        return {axis.x, axis.y, axis.z, 0.0f};  // half a turn
    }
    // The half-way quaternion (a x b, 1 + a.b), normalised: no cut-off near zero, so a rotation of a
    // hundredth of a degree is not rounded away.
    Vec3 c = Vec3::Cross(a, b);
    Quat q{c.x, c.y, c.z, 1.0f + d};
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len < kTiny) return Quat::identity();
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

TwoBoneSolution SolveTwoBone(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& target, const Vec3& bend) {
    TwoBoneSolution s;
    s.mid = b;
    s.end = c;
    const float l1 = Vec3::Distance(a, b), l2 = Vec3::Distance(b, c);
    if (!(l1 > kTiny) || !(l2 > kTiny) || !std::isfinite(l1 + l2)) return s;
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) return s;
    s.valid = true;

    const Vec3 toTarget = target - a;
    const float dist = toTarget.Magnitude();
    Vec3 dir;
    if (dist > kTiny) dir = toTarget / dist;
    else if (Vec3::Distance(a, c) > kTiny) dir = (c - a).Normalized();  // a target on the upper joint
    else dir = (b - a) / l1;

    const float reach = l1 + l2, fold = std::fabs(l1 - l2);
    s.reached = dist <= reach * (1.0f + 1e-5f) && dist >= fold * (1.0f - 1e-5f);
    const float d = std::max(std::clamp(dist, fold, reach), reach * 1e-5f);

    Vec3 across = std::isfinite(bend.x + bend.y + bend.z) ? Across(bend, dir) : Vec3{};
    if (across.SqrMagnitude() < kTiny * kTiny) across = Across(b - a, dir);  // no bend given: keep the current
    across = across.SqrMagnitude() < kTiny * kTiny ? AnyAcross(dir) : across.Normalized();

    // Law of cosines for the angle at the upper joint between the target line and the upper bone.
    const float cosA = std::clamp((l1 * l1 + d * d - l2 * l2) / (2.0f * l1 * d), -1.0f, 1.0f);
    const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
    s.mid = a + (dir * cosA + across * sinA) * l1;
    s.end = a + dir * d;
    return s;
}

TwoBoneSolution PoseTwoBone(Transform& upper, Transform& mid, Transform& end, const Vec3& target, const Vec3& bend) {
    const Vec3 a = upper.position(), b = mid.position(), c = end.position();
    TwoBoneSolution s = SolveTwoBone(a, b, c, target, bend);
    if (!s.valid) return s;
    upper.SetRotation(RotationBetween(b - a, s.mid - a) * upper.rotation());
    // Read back where the chain put the joints, so the second turn starts from the pose as it stands.
    const Vec3 b1 = mid.position(), c1 = end.position();
    mid.SetRotation(RotationBetween(c1 - b1, s.end - b1) * mid.rotation());
    return s;
}

}  // namespace ik
