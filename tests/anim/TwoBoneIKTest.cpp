// The two-bone solver on its own: reachable targets are reached with the bend kept, others get the limb
// pointing at them with no bone stretched.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/anim/TwoBoneIK.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "tests/anim/AnimFixture.h"

namespace {
// An arm hanging from the shoulder at the origin: 0.3 m upper arm, 0.28 m forearm, elbow 3 cm back.
const Vec3 kShoulder{0, 0, 0}, kElbow{0, -0.3f, -0.03f}, kWrist{0, -0.58f, 0};
const float kUpper = Vec3::Distance(kShoulder, kElbow), kLower = Vec3::Distance(kElbow, kWrist);
}  // namespace

TEST(TwoBoneIK, ReachableTargetsAreReachedWithTheBendKept) {
    struct Case {
        const char* name;
        Vec3 target, bend;
    };
    const std::vector<Case> cases = {
        {"handlebar ahead and low", {0.1f, -0.25f, 0.45f}, {0, 0, -1}},
        {"almost straight down", {0, -0.575f, 0.01f}, {0, 0, -1}},
        {"folded up to the chest", {0.05f, -0.02f, 0.05f}, {0, -1, 0}},
        {"sideways with the elbow out", {0.5f, 0, 0.1f}, {1, 0, -1}},
        {"a knee bending forward", {0, -0.4f, -0.2f}, {0, 0, 1}},
        {"straight up over the head", {0, 0.5f, 0.001f}, {0, 0, -1}},
        {"at the reach less a millimetre", Vec3{0.3f, -0.4f, 0.2f}.Normalized() * (kUpper + kLower - 0.001f), {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ik::TwoBoneSolution s = ik::SolveTwoBone(kShoulder, kElbow, kWrist, c.target, c.bend);
        ASSERT_TRUE(s.valid);
        EXPECT_TRUE(s.reached);
        ExpectNear(s.end, c.target, 1e-4f, "the end on the target");
        EXPECT_NEAR(Vec3::Distance(kShoulder, s.mid), kUpper, 1e-5f) << "upper bone keeps its length";
        EXPECT_NEAR(Vec3::Distance(s.mid, s.end), kLower, 1e-5f) << "lower bone keeps its length";
        // The middle joint bends to the side asked for, in the plane of the target line and the bend.
        const Vec3 dir = c.target.Normalized();
        const Vec3 bendAcross = ik::Across(c.bend, dir).Normalized();
        const Vec3 midAcross = ik::Across(s.mid - kShoulder, dir);
        EXPECT_GT(Vec3::Dot(midAcross, bendAcross), 1e-3f) << "bent towards the bend direction";
        EXPECT_NEAR(Vec3::Dot(s.mid - kShoulder, Vec3::Cross(dir, bendAcross)), 0.0f, 1e-5f) << "in the bend plane";
    }
}

TEST(TwoBoneIK, OutOfReachTheLimbPointsAtTheTargetWithNoBoneStretched) {
    const float reach = kUpper + kLower, fold = std::fabs(kUpper - kLower);
    struct Case {
        const char* name;
        Vec3 target;
        float endDistance;  // where the end must stop, from the upper joint
    };
    const std::vector<Case> cases = {
        {"just out of reach", Vec3{0, -1, 1}.Normalized() * (reach + 0.01f), reach},
        {"far ahead", {0.2f, -0.5f, 3.0f}, reach},
        {"far above", {0, 40, 0}, reach},
        {"closer than the bones can fold", Vec3{0, -1, 0.2f}.Normalized() * (fold * 0.5f), fold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ik::TwoBoneSolution s = ik::SolveTwoBone(kShoulder, kElbow, kWrist, c.target, {0, 0, -1});
        ASSERT_TRUE(s.valid);
        EXPECT_FALSE(s.reached);
        const Vec3 dir = c.target.Normalized();
        ExpectNear(s.end, dir * c.endDistance, 1e-4f, "the end on the line to the target");
        EXPECT_NEAR(Vec3::Distance(kShoulder, s.mid), kUpper, 1e-5f);
        EXPECT_NEAR(Vec3::Distance(s.mid, s.end), kLower, 1e-5f);
        if (c.endDistance == reach) {
            EXPECT_LT(ik::Across(s.mid - kShoulder, dir).Magnitude(), 1e-4f) << "fully extended: the elbow on the line";
        }
    }
}

TEST(TwoBoneIK, DegenerateChainsMoveNothingAndNeverGiveNaN) {
    // A bone of no length: nothing to solve.
    ik::TwoBoneSolution none = ik::SolveTwoBone(kShoulder, kShoulder, kWrist, {0, 0, 0.3f}, {0, 0, -1});
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(none.end, kWrist);
    // A target that is not a number: nothing moves either.
    for (Vec3 bad : {Vec3{NAN, 0, 0.3f}, Vec3{0, INFINITY, 0}}) {
        ik::TwoBoneSolution s = ik::SolveTwoBone(kShoulder, kElbow, kWrist, bad, {0, 0, -1});
        EXPECT_FALSE(s.valid);
        EXPECT_EQ(s.mid, kElbow);
        EXPECT_EQ(s.end, kWrist);
    }
    // A target on the shoulder, a bend along the target line, a target straight along the bend: each
    // gives a finite pose with both bones kept.
    struct Case {
        const char* name;
        Vec3 target, bend;
    };
    const std::vector<Case> cases = {
        {"target on the upper joint", kShoulder, {0, 0, -1}},
        {"bend along the target line", {0, -0.4f, 0}, {0, -1, 0}},
        {"no bend at all", {0, -0.3f, 0.3f}, {0, 0, 0}},
        {"a bend that is not a number", {0, -0.3f, 0.3f}, {NAN, 0, 1}},
        {"a target just below the shoulder", {0, -0.2f, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ik::TwoBoneSolution s = ik::SolveTwoBone(kShoulder, kElbow, kWrist, c.target, c.bend);
        for (float v : {s.mid.x, s.mid.y, s.mid.z, s.end.x, s.end.y, s.end.z}) EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(Vec3::Distance(kShoulder, s.mid), kUpper, 1e-5f);
        EXPECT_NEAR(Vec3::Distance(s.mid, s.end), kLower, 1e-5f);
    }
    // Equal bones, target on the shoulder: folded completely, the end back on the shoulder.
    ik::TwoBoneSolution flat = ik::SolveTwoBone({0, 0, 0}, {0, -0.3f, 0}, {0, -0.6f, 0}, {0, 0, 0}, {0, 0, 1});
    EXPECT_LT(Vec3::Distance(flat.end, {0, 0, 0}), 1e-4f);
    EXPECT_GT(flat.mid.z, 0.29f) << "folded towards the bend";
}

TEST(TwoBoneIK, RotationBetweenIsExactForTinyAndOppositeTurns) {
    struct Case {
        Vec3 from, to;
    };
    const float tiny = 0.01f * kDeg2Rad;  // a hundredth of a degree: 0.1 mm at the end of a 0.58 m arm
    const std::vector<Case> cases = {
        {{0, 0, 1}, {std::sin(tiny), 0, std::cos(tiny)}},
        {{0, -1, 0}, {0, -1, 0}},
        {{1, 2, 3}, {-3, 0.5f, 2}},
        {{0, 1, 0}, {0, -1, 0}},
        {{0.3f, 0.4f, 0}, {-0.6f, -0.8f, 0}},
    };
    for (const Case& c : cases) {
        Quat q = ik::RotationBetween(c.from, c.to);
        ExpectNear(q * c.from.Normalized(), c.to.Normalized(), 1e-6f, "turned onto the target direction");
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    }
}

// Posing transforms: a chain under a turned, moved parent reaches its target and keeps every bone.
TEST(TwoBoneIK, PosingAChainOfTransformsReachesTheTargetAndStretchesNothing) {
    Engine engine;
    GameObject* body = GameObject::Create("Body");
    body->transform()->SetPosition({3, 1, -2});
    body->transform()->SetRotation(Quat::Euler(10, 35, -5));
    GameObject* upper = GameObject::Create("Upper", body->transform());
    upper->transform()->SetLocalPosition({0.2f, 0.4f, 0});
    upper->transform()->SetLocalRotation(Quat::Euler(0, 0, 20));
    GameObject* twist = GameObject::Create("Twist", upper->transform());  // a bone between the joints
    twist->transform()->SetLocalPosition({0, -0.15f, 0});
    GameObject* mid = GameObject::Create("Mid", twist->transform());
    mid->transform()->SetLocalPosition({0, -0.15f, -0.03f});
    GameObject* end = GameObject::Create("End", mid->transform());
    end->transform()->SetLocalPosition({0, -0.28f, 0.03f});
    GameObject* finger = GameObject::Create("Finger", end->transform());
    finger->transform()->SetLocalPosition({0, -0.08f, 0});

    std::vector<Transform*> chain = {upper->transform(), twist->transform(), mid->transform(), end->transform(),
                                     finger->transform()};
    std::vector<Vec3> locals;
    for (Transform* t : chain) locals.push_back(t->localPosition());
    const Vec3 a = upper->transform()->position();
    const Quat endBefore = end->transform()->localRotation();
    for (Vec3 offset : {Vec3{0.1f, -0.2f, 0.4f}, Vec3{-0.3f, 0.1f, 0.2f}, Vec3{0, -0.5f, 0.1f}}) {
        const Vec3 target = a + offset;
        const Vec3 bend = body->transform()->TransformDirection({0, 0, -1});
        ik::TwoBoneSolution s = ik::PoseTwoBone(*upper->transform(), *mid->transform(), *end->transform(), target, bend);
        ASSERT_TRUE(s.reached);
        ExpectNear(end->transform()->position(), target, 1e-4f, "the end joint on the target");
        ExpectNear(mid->transform()->position(), s.mid, 1e-4f, "the middle joint where solved");
        for (size_t i = 0; i < chain.size(); ++i) EXPECT_EQ(chain[i]->localPosition(), locals[i]) << "no bone moves";
        EXPECT_EQ(end->transform()->localRotation(), endBefore) << "the end joint itself is not turned";
        EXPECT_EQ(upper->transform()->position(), a) << "the upper joint stays";
    }
}
