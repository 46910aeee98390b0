// The rig in a running engine: goals set in the IK pass, the pass's place in the frame, weights, the
// look-at, and rigs that are not what they should be.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/anim/HandPose.h"
#include "platform/anim/TwoBoneIK.h"
#include "tests/anim/AnimFixture.h"

namespace {

// Runs a rider rig in a live engine and checks what the IK pass does to its joints. A test builds
// a rig, hangs an IKProbe on it and gives the probe a lambda that sets goals on the Animator;
// Frames then steps the engine, and the joints are read back and compared with numbers worked out
// from the rest pose. The lambdas mostly capture the test's locals by reference, so changing a
// local between two Frames calls changes the next pass. The journal returned here is one static
// list shared by the probes, holding the order in which their hooks ran.
std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Sets goals in the IK pass through `onIK`, and notes where in the frame its hooks run.
class IKProbe : public Component, public AnimatorIKHandler {
public:
    // Called each time the animator asks this probe for goals. Left empty, the probe sets none,
    // but the asking is still written to the journal.
    std::function<void(Animator&)> onIK;
    std::function<void()> onUpdate, onLateUpdate;
    // Start reads this to decide whether to launch the routine, so it has to be set before the
    // first frame. Turning it on later would give Update and LateUpdate entries without any
    // "routine" ones.
    bool noteFrame = false;
    void Start() override {
        if (noteFrame) StartRoutine(EveryFrame());
    }
    void Update() override {
        if (noteFrame) Journal().push_back("Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        if (noteFrame) Journal().push_back("LateUpdate");
        if (onLateUpdate) onLateUpdate();
    }
    void OnAnimatorIK(Animator& a) override {
        // Written whether or not noteFrame is set, so a test can count how often handlers were
        // asked from the journal's size alone. The object's name tells apart probes placed on
        // different objects of one rig.
        Journal().push_back("IK " + gameObject()->name);
        if (onIK) onIK(a);
    }
    Routine EveryFrame() {
        while (true) {
            // Waiting comes before the first entry, so the frame that starts the routine has no
            // "routine" line of its own. Tests that compare whole frames therefore look at the
            // last ones, not the first.
            co_await NextFrame();
            Journal().push_back("routine");
        }
    }
};
RL_COMPONENT(IKProbe, "IKProbe");

const AvatarIKGoal kGoals[] = {AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot, AvatarIKGoal::LeftHand,
                               AvatarIKGoal::RightHand};

// The three joints of a limb from root to tip: the solver turns the upper and mid joints to bring
// the end joint to its goal.
struct LimbBones {
    HumanBone upper, mid, end;
};
LimbBones BonesOf(AvatarIKGoal g) {
    switch (g) {
    case AvatarIKGoal::LeftFoot: return {HumanBone::LeftThigh, HumanBone::LeftShin, HumanBone::LeftFoot};
    case AvatarIKGoal::RightFoot: return {HumanBone::RightThigh, HumanBone::RightShin, HumanBone::RightFoot};
    case AvatarIKGoal::LeftHand: return {HumanBone::LeftUpperArm, HumanBone::LeftForearm, HumanBone::LeftHand};
    case AvatarIKGoal::RightHand: return {HumanBone::RightUpperArm, HumanBone::RightForearm, HumanBone::RightHand};
    }
    // Reached only for a value outside the four goals; it gives the function a return on that path
    // too.
    return {};
}

}  // namespace

class AnimatorTest : public AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        // The list is static and outlives the fixture, so entries of an earlier test would
        // otherwise be counted in this one.
        Journal().clear();
    }
    IKProbe* Probe(GameObject* go) { return go->AddComponent<IKProbe>(); }
};

// A headless run switches posing off: no pass runs and nothing touches the joints; switched back on, the
// next frame poses again.
TEST_F(AnimatorTest, WithPosingOffNoPassRunsAndNothingTouchesTheJoints) {
    GameObject* rider = BuildRider();
    IKProbe* probe = Probe(rider);
    const Vec3 grip{-0.25f, 1.2f, 0.3f};
    probe->onIK = [&](Animator& a) {
        a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
        a.SetIKPosition(AvatarIKGoal::LeftHand, grip);
    };
    Frames(1);  // the system exists once a frame has run with an animator
    const uint64_t before = AnimationSystem::Get()->passes();
    // The switch is static and not tied to this test's engine, which is why it is turned back on
    // below. No ASSERT stands between the two calls, since its early return could leave posing off
    // for the tests that follow.
    AnimationSystem::SetPosing(false);
    Frames(3);
    AnimationSystem::SetPosing(true);
    EXPECT_EQ(AnimationSystem::Get()->passes(), before);
    ExpectNear(At(HumanBone::LeftHand), grip, 1e-4f, "the last solved pose stays while posing is off");
    // One frame with posing on again must add exactly one pass; the three skipped frames are not
    // made up for.
    Frames(1);
    EXPECT_EQ(AnimationSystem::Get()->passes(), before + 1);
    ExpectNear(At(HumanBone::LeftHand), grip, 1e-4f, "posed again");
}

TEST_F(AnimatorTest, TheIKPassRunsAfterTheUpdatesAndRoutinesAndBeforeLateUpdate) {
    GameObject* rider = BuildRider();
    IKProbe* probe = Probe(rider);
    probe->noteFrame = true;
    // A handler below the animator's object is not the animator's, and a disabled one is not asked.
    Probe(rider->transform()->Find("Hips/Spine/Head")->gameObject());
    // A second probe on the same object as the first. Besides failing through its lambda, being
    // asked would add another "IK Rider" entry and break the frame sequence compared below.
    IKProbe* off = Probe(rider);
    off->SetEnabled(false);
    off->onIK = [](Animator&) { ADD_FAILURE() << "a disabled handler was asked for goals"; };
    const Vec3 grip{-0.25f, 1.2f, 0.3f};
    probe->onIK = [&](Animator& a) {
        EXPECT_EQ(&a, animator);
        a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
        a.SetIKPosition(AvatarIKGoal::LeftHand, grip);
    };
    // Read before any frame has run, so this is the rest pose: shoulder at height 1.0 + 0.25 + 0.3
    // = 1.55, hand 0.3 + 0.28 lower, which puts the left hand at (-0.2, 0.97, 0).
    const Vec3 animatedHand = At(HumanBone::LeftHand);
    std::vector<Vec3> seenInUpdate, seenInLate;
    probe->onUpdate = [&] { seenInUpdate.push_back(At(HumanBone::LeftHand)); };
    probe->onLateUpdate = [&] { seenInLate.push_back(At(HumanBone::LeftHand)); };

    Frames(3);
    const std::vector<std::string> frame = {"Update", "routine", "IK Rider", "LateUpdate"};
    ASSERT_GE(Journal().size(), 8u);
    // Comparing the last four entries and the four before them proves the order over two whole
    // frames. It also shows that the probe on the head added nothing, as an "IK Head" line would
    // shift the slices.
    EXPECT_EQ(std::vector<std::string>(Journal().end() - 4, Journal().end()), frame);
    EXPECT_EQ(std::vector<std::string>(Journal().end() - 8, Journal().end() - 4), frame);
    EXPECT_EQ(AnimationSystem::Get()->passes(), 3u) << "one pass per frame";
    // LateUpdate (where cameras follow) sees the solved pose; the next frame's updates the animated one.
    ASSERT_EQ(seenInLate.size(), 3u);
    // The two lists differ within the same frame: Update still finds the hand at its animated
    // place even in frames 2 and 3, so the previous frame's solved pose must have been taken off
    // before the updates ran.
    for (size_t i = 0; i < 3; ++i) {
        ExpectNear(seenInLate[i], grip, 1e-4f, "solved in LateUpdate");
        ExpectNear(seenInUpdate[i], animatedHand, 1e-5f, "animated in Update");
    }
}

TEST_F(AnimatorTest, HandsAndFeetFindTheirGoalsWithNoBoneStretched) {
    GameObject* rider = BuildRider();
    // A rider on a bike: hands forward on the bars, feet back on the pegs, the hands turned to grip.
    struct Goal {
        AvatarIKGoal goal;
        Vec3 position;
        Quat rotation;
    };
    // The targets lie within reach, so the limbs can bend to meet them exactly. The left foot's is
    // about 0.61 m from its hip, against a leg of 0.42 + 0.42 = 0.84 m.
    const std::vector<Goal> goals = {
        {AvatarIKGoal::LeftFoot, {-0.16f, 0.35f, -0.05f}, Quat::Euler(-20, 0, 0)},
        {AvatarIKGoal::RightFoot, {0.16f, 0.35f, -0.05f}, Quat::Euler(-20, 0, 0)},
        {AvatarIKGoal::LeftHand, {-0.3f, 1.2f, 0.35f}, Quat::Euler(-70, 0, 15)},
        {AvatarIKGoal::RightHand, {0.3f, 1.2f, 0.35f}, Quat::Euler(-70, 0, -15)},
    };
    Probe(rider)->onIK = [&](Animator& a) {
        for (const Goal& g : goals) {
            a.SetIKPosition(g.goal, g.position);
            a.SetIKRotation(g.goal, g.rotation);
            a.SetIKPositionWeight(g.goal, 1);
            a.SetIKRotationWeight(g.goal, 1);
        }
    };
    const std::vector<Vec3> locals = LocalPositions(rider);
    const Vec3 hips = At(HumanBone::Hips);
    Frames(1);
    for (const Goal& g : goals) {
        SCOPED_TRACE(static_cast<int>(g.goal));
        EXPECT_TRUE(animator->HasLimb(g.goal));
        const LimbBones b = BonesOf(g.goal);
        ExpectNear(At(b.end), g.position, 1e-4f, "the end joint on its goal");
        EXPECT_LT(Quat::Angle(Bone(b.end)->rotation(), g.rotation), 0.05f) << "turned as the goal";
    }
    // An exact comparison on purpose: the pass may write rotations only, so not even a rounding
    // difference is allowed in a local position.
    EXPECT_EQ(LocalPositions(rider), locals) << "IK turns joints, it never moves or stretches one";
    EXPECT_EQ(At(HumanBone::Hips), hips);
    // Knees still point forward, the elbows back (the right arm was bound straight: the rig's default).
    for (AvatarIKGoal g : kGoals) {
        const LimbBones b = BonesOf(g);
        const Vec3 line = (At(b.end) - At(b.upper)).Normalized();
        // What is left of the upper-to-mid vector once its part along the limb's line is taken
        // away, which is the direction the knee or elbow sticks out. Only the sign of its forward
        // part is tested, because the exact angle depends on the goal.
        const Vec3 across = ik::Across(At(b.mid) - At(b.upper), line);
        const bool leg = g == AvatarIKGoal::LeftFoot || g == AvatarIKGoal::RightFoot;
        EXPECT_GT(Vec3::Dot(across, leg ? Vec3{0, 0, 1} : Vec3{0, 0, -1}), 0.0f)
            << static_cast<int>(g) << (leg ? ": knee forward" : ": elbow back");
    }
    // Fingers ride along with their hand: the hand's children keep their local pose.
    Transform* index = rider->transform()->Find("Hips/Spine/LeftUpperArm/LeftForearm/LeftHand/LIndex1");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->localRotation(), Quat::identity());
    // The expected place is LIndex1's local offset from the rider's JSON carried through the
    // solved hand, so the finger has to follow both the hand's move and its turn.
    ExpectNear(index->position(), Bone(HumanBone::LeftHand)->TransformPoint({0, -0.05f, 0.02f}), 1e-5f);
}

TEST_F(AnimatorTest, AGoalOutOfReachExtendsTheLimbTowardsIt) {
    GameObject* rider = BuildRider();
    // Both are far beyond the limbs: the left hand's target is about 3.5 m from its shoulder with
    // an arm of 0.58 m, the right foot's about 4.1 m from its hip with a leg of 0.84 m.
    const Vec3 far{-2.0f, 1.6f, 3.0f}, low{0.4f, -3.0f, 1.0f};
    Probe(rider)->onIK = [&](Animator& a) {
        a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
        a.SetIKPosition(AvatarIKGoal::LeftHand, far);
        a.SetIKPositionWeight(AvatarIKGoal::RightFoot, 1);
        a.SetIKPosition(AvatarIKGoal::RightFoot, low);
    };
    const std::vector<Vec3> locals = LocalPositions(rider);
    // The sum of the two bone lengths, not the straight distance from shoulder to hand: the rest
    // pose is slightly bent, so that distance falls short of full reach.
    const float arm = Vec3::Distance(At(HumanBone::LeftUpperArm), At(HumanBone::LeftForearm)) +
                      Vec3::Distance(At(HumanBone::LeftForearm), At(HumanBone::LeftHand));
    const float leg = Vec3::Distance(At(HumanBone::RightThigh), At(HumanBone::RightShin)) +
                      Vec3::Distance(At(HumanBone::RightShin), At(HumanBone::RightFoot));
    Frames(2);
    struct Case {
        HumanBone upper, mid, end;
        Vec3 target;
        float length;
    };
    for (const Case& c : {Case{HumanBone::LeftUpperArm, HumanBone::LeftForearm, HumanBone::LeftHand, far, arm},
                          Case{HumanBone::RightThigh, HumanBone::RightShin, HumanBone::RightFoot, low, leg}}) {
        const Vec3 dir = (c.target - At(c.upper)).Normalized();
        // The root joint stays put, so a fully stretched limb must end exactly one limb length
        // along the direction to the target. The check after it makes sure the mid joint lies on
        // that same line.
        ExpectNear(At(c.end), At(c.upper) + dir * c.length, 1e-4f, "fully extended along the line to the target");
        EXPECT_LT(ik::Across(At(c.mid) - At(c.upper), dir).Magnitude(), 1e-4f) << "straight";
    }
    EXPECT_EQ(LocalPositions(rider), locals) << "no bone stretched";
}

TEST_F(AnimatorTest, WeightsBlendBetweenTheAnimatedAndTheSolvedPose) {
    GameObject* rider = BuildRider();
    const Vec3 grip{0.3f, 1.2f, 0.35f};
    const Quat gripTurn = Quat::Euler(-80, 10, 0);
    float positionWeight = 0, rotationWeight = 0;
    Probe(rider)->onIK = [&](Animator& a) {
        a.SetIKPosition(AvatarIKGoal::RightHand, grip);
        a.SetIKRotation(AvatarIKGoal::RightHand, gripTurn);
        a.SetIKPositionWeight(AvatarIKGoal::RightHand, positionWeight);
        a.SetIKRotationWeight(AvatarIKGoal::RightHand, rotationWeight);
    };
    const Vec3 animatedHand = At(HumanBone::RightHand);
    const std::vector<Quat> rest = LocalRotations(rider);

    Frames(1);
    // Compared with ==, so a zero weight has to leave the joints as they were rather than solve
    // and blend back to almost the same pose.
    EXPECT_EQ(LocalRotations(rider), rest) << "at weight 0 the pose is the animated one, to the bit";

    struct Case {
        float position, rotation;
    };
    // The pairs cover position alone, both together, rotation alone, and values out of range: 1.5
    // and -2 have to act as 1 and 0.
    for (Case c : {Case{0.25f, 0}, Case{0.5f, 0.5f}, Case{1, 0.25f}, Case{0, 1}, Case{1.5f, -2}}) {
        SCOPED_TRACE(std::to_string(c.position) + " / " + std::to_string(c.rotation));
        positionWeight = c.position;
        rotationWeight = c.rotation;
        Frames(1);
        const float wp = Mathf::Clamp01(c.position), wr = Mathf::Clamp01(c.rotation);
        EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), wp) << "weights are clamped";
        // The position weight moves the target along a straight line from the animated hand. At
        // 0.25, from (0.2, 0.97, 0) towards (0.3, 1.2, 0.35), the hand belongs at (0.225, 1.0275,
        // 0.0875).
        ExpectNear(At(HumanBone::RightHand), Vec3::LerpUnclamped(animatedHand, grip, wp), 1e-4f,
                   "the hand part of the way to the grip");
        if (wr == 1) {
            EXPECT_LT(Quat::Angle(Bone(HumanBone::RightHand)->rotation(), gripTurn), 0.05f);
        }
        if (wr > 0 && wr < 1) {
            // Part of the way from the turn the hand has riding on the solved forearm (its animated local
            // turn) to the goal's.
            const Quat riding = Bone(HumanBone::RightForearm)->rotation();
            const Quat hand = Bone(HumanBone::RightHand)->rotation();
            const float whole = Quat::Angle(riding, gripTurn);
            // With a small angle between the two turns, the 0.1 degree tolerance below would
            // accept nearly any blend, so the test insists on a clear difference first.
            ASSERT_GT(whole, 10.0f);
            EXPECT_NEAR(Quat::Angle(riding, hand), wr * whole, 0.1f);
            EXPECT_NEAR(Quat::Angle(hand, gripTurn), (1 - wr) * whole, 0.1f);
        }
        if (wr == 0 && wp > 0) {
            EXPECT_EQ(Bone(HumanBone::RightHand)->localRotation(), Quat::identity()) << "the hand rides on its forearm";
        }
    }
}

TEST_F(AnimatorTest, TheHeadLooksAtItsTargetWithinItsLimit) {
    GameObject* rider = BuildRider();
    Vec3 target;
    float weight = 1;
    Probe(rider)->onIK = [&](Animator& a) {
        a.SetLookAtPosition(target);
        a.SetLookAtWeight(weight);
    };
    const Vec3 head = At(HumanBone::Head);
    auto facing = [&] { return Bone(HumanBone::Head)->forward(); };
    // Degrees from +Z, positive towards +X, so a right turn is positive: the offset (1, 0, 2)
    // gives about 26.6, and the half-weight left turn expects about -13.3.
    auto yawOf = [](Vec3 v) { return std::atan2(v.x, v.z) * kRad2Deg; };
    struct Case {
        const char* name;
        Vec3 offset;  // of the target from the head
        float weight, yaw, pitch;  // the head's facing afterwards, degrees
    };
    // The target behind lies at a yaw of about -176 and is held at -70, the limit in force when
    // the rig's JSON sets none. Its small negative x settles that the head turns left; straight
    // behind, either side would be as near.
    const std::vector<Case> cases = {
        {"into a right turn", {1, 0, 2}, 1, yawOf({1, 0, 2}), 0},
        {"into a left turn, half weight", {-1, 0, 2}, 0.5f, yawOf({-1, 0, 2}) * 0.5f, 0},
        {"down at the road", {0, -1, 3}, 1, 0, std::atan2(1.0f, 3.0f) * kRad2Deg},
        {"behind: no further than the limit", {-0.2f, 0, -3}, 1, -70, 0},
        {"weight 0", {3, 0, 0.5f}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target = head + c.offset;
        weight = c.weight;
        Frames(1);
        const Vec3 f = facing();
        EXPECT_NEAR(yawOf(f), c.yaw, 0.1f);
        // Looking down makes the forward vector's y negative, so the sign is flipped to count
        // downward pitch as positive: one down over three ahead is about 18.4 degrees.
        EXPECT_NEAR(std::asin(-f.y) * kRad2Deg, c.pitch, 0.1f);
        EXPECT_NEAR(Vec3::Dot(Bone(HumanBone::Head)->right(), Vec3::up()), 0.0f, 1e-4f) << "the head stays upright";
        ExpectNear(At(HumanBone::Head), head, 1e-6f, "the head turns where it is");
    }
    // The limit is changed on a live animator and has to hold from the next pass. The target sits
    // at 90 degrees to the right, so the head stops at 30.
    animator->lookAtMaxAngle = 30;
    target = head + Vec3{5, 0, 0};
    weight = 1;
    Frames(1);
    EXPECT_NEAR(yawOf(facing()), 30.0f, 0.1f);
}

TEST_F(AnimatorTest, GoalsHoldUntilReleasedAndReleasingLetsGoOfAll) {
    GameObject* rider = BuildRider();
    int passes = 0;
    bool release = false;
    Probe(rider)->onIK = [&](Animator& a) {
        // The counter goes up on each pass, but the goals are set on the first alone. Later frames
        // then show whether the animator keeps goals by itself.
        if (passes++ == 0) {  // set once, in the first pass only
            for (AvatarIKGoal g : kGoals) {
                a.SetIKPositionWeight(g, 1);
                a.SetIKRotationWeight(g, 1);
                a.SetIKPosition(g, a.GetBoneTransform(BonesOf(g).end)->position() + Vec3{0, 0.1f, 0.15f});
                a.SetIKRotation(g, Quat::Euler(30, 0, 0));
            }
            a.SetIKHintPositionWeight(AvatarIKHint::LeftElbow, 1);
            a.SetLookAtWeight(1);
            a.SetLookAtPosition({2, 1.7f, 1});
        }
        // Released inside the handler, so the goals have to be gone in this very pass: the single
        // frame run after the flag is set must already end in the rest pose.
        if (release) a.ReleaseGoals();
    };
    const std::vector<Quat> rest = LocalRotations(rider);
    Frames(1);
    const std::vector<Quat> solved = LocalRotations(rider);
    EXPECT_NE(solved, rest);
    Frames(2);
    // If a pass started from the previous solved pose instead, the rotations would drift from
    // frame to frame and this exact comparison would fail.
    EXPECT_EQ(LocalRotations(rider), solved) << "the goals held, and each pass starts from the animated pose";
    release = true;
    Frames(1);
    for (AvatarIKGoal g : kGoals) {
        EXPECT_EQ(animator->GetIKPositionWeight(g), 0.0f) << static_cast<int>(g);
        EXPECT_EQ(animator->GetIKRotationWeight(g), 0.0f) << static_cast<int>(g);
    }
    EXPECT_EQ(animator->GetIKHintPositionWeight(AvatarIKHint::LeftElbow), 0.0f);
    EXPECT_EQ(animator->GetLookAtWeight(), 0.0f);
    EXPECT_EQ(LocalRotations(rider), rest) << "every limb and the head are back in the animated pose";
}

TEST_F(AnimatorTest, TheAnimatedPoseIsWhatTheUpdatesLeaveAndIKBlendsFromIt) {
    GameObject* rider = BuildRider();
    IKProbe* probe = Probe(rider);
    // An animation swinging the left arm forward a little more every frame, relative to what it finds.
    std::vector<Quat> seen;
    // Each update turns the arm 10 degrees further from whatever it finds, so the three frames
    // must see 0, -10 and -20. Any IK left in the joint would add to the swing and build up.
    probe->onUpdate = [&] {
        Transform* arm = Bone(HumanBone::LeftUpperArm);
        seen.push_back(arm->localRotation());
        arm->SetLocalRotation(Quat::Euler(-10, 0, 0) * arm->localRotation());
    };
    const Vec3 grip{-0.3f, 1.25f, 0.35f};
    probe->onIK = [&](Animator& a) {
        a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 0.5f);
        a.SetIKPosition(AvatarIKGoal::LeftHand, grip);
    };
    Frames(3);
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_LT(Quat::Angle(seen[i], Quat::Euler(-10.0f * i, 0, 0)), 0.01f) << "frame " << i << " sees only the animation";
    // The hand half-way between where the animation put it and the grip.
    Transform* shoulder = Bone(HumanBone::LeftUpperArm);
    Transform* elbow = Bone(HumanBone::LeftForearm);
    const Vec3 solvedHand = At(HumanBone::LeftHand);
    const Quat solvedShoulder = shoulder->localRotation(), solvedElbow = elbow->localRotation();
    // Puts the arm by hand into the animated pose after three swings, -30 degrees at the shoulder
    // and a straight elbow, just to measure where the animation alone would place the hand.
    shoulder->SetLocalRotation(Quat::Euler(-30, 0, 0));
    elbow->SetLocalRotation(Quat::identity());
    const Vec3 animatedHand = At(HumanBone::LeftHand);
    ExpectNear(solvedHand, Vec3::LerpUnclamped(animatedHand, grip, 0.5f), 1e-4f, "half-way");
    // The solved rotations must go back exactly. A joint set after the pass counts as a new
    // animated pose, and the check for -40 degrees further down relies on the swing going on from
    // -30.
    shoulder->SetLocalRotation(solvedShoulder);
    elbow->SetLocalRotation(solvedElbow);

    // Disabled, the animator leaves the animated pose and asks nobody for goals.
    Frames(1);
    // noteFrame is off here, so the journal holds nothing but "IK Rider" entries, and an unchanged
    // size means no handler was asked while the animator was disabled.
    const size_t asked = Journal().size();
    probe->onUpdate = nullptr;
    animator->SetEnabled(false);
    // Checked before another frame runs: disabling takes the IK off at once and leaves the fourth
    // swing's pose, -40 degrees.
    EXPECT_LT(Quat::Angle(shoulder->localRotation(), Quat::Euler(-40, 0, 0)), 0.01f);
    EXPECT_EQ(Bone(HumanBone::LeftForearm)->localRotation(), Quat::identity());
    Frames(2);
    EXPECT_EQ(Journal().size(), asked);
    // A joint someone sets after the pass keeps that value: it is the new animated pose.
    animator->SetEnabled(true);
    Frames(1);
    const Quat posed = Quat::Euler(0, 0, 45);
    Bone(HumanBone::LeftForearm)->SetLocalRotation(posed);
    // The handler goes first, since it would put the weight back to 0.5 in the next pass and the
    // forearm would be solved again despite the release.
    probe->onIK = nullptr;
    animator->ReleaseGoals();
    Frames(1);
    EXPECT_EQ(Bone(HumanBone::LeftForearm)->localRotation(), posed.Normalized());
}

TEST_F(AnimatorTest, BrokenRigsAreReportedAndKeepTheirOtherLimbs) {
    struct Case {
        const char* name;
        std::string override_;  // replaces the named joint fields
        AvatarIKGoal broken;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a foot missing", R"(, "leftFoot": null)", AvatarIKGoal::LeftFoot, "is missing \"leftFoot\""},
        {"a shin not below its thigh", R"(, "rightShin": "ls")", AvatarIKGoal::RightFoot,
         "\"rightShin\" is not below \"rightThigh\""},
        {"a foot hung off the thigh, beside its shin", R"(, "rightFoot": "rkp")", AvatarIKGoal::RightFoot,
         "\"rightFoot\" is not below \"rightShin\""},
        {"the hand given as the forearm", R"(, "rightHand": "rfa")", AvatarIKGoal::RightHand,
         "\"rightHand\" is not below \"rightForearm\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old engine is destroyed before the new one is made. Assigning the new one directly
        // would construct it while the old one still exists.
        engine_.reset();
        engine_ = std::make_unique<Engine>();
        LogCapture log;
        // A later field of the same name wins in the JSON parser: the override replaces the joint.
        GameObject* rider = BuildRider(c.override_);
        ASSERT_NE(rider, nullptr);
        // Null for the missing foot, which is why the position is read conditionally here and
        // checked conditionally later. In the other cases it is whatever joint the override names,
        // such as the knee pad.
        Transform* brokenEnd = Bone(BonesOf(c.broken).end);
        const Vec3 brokenAt = brokenEnd ? brokenEnd->position() : Vec3{};
        Probe(rider)->onIK = [&](Animator& a) {
            for (AvatarIKGoal g : kGoals) {
                a.SetIKPositionWeight(g, 1);
                // Measured from the upper joint, which none of the overrides touch, so it can be
                // read for the broken limb too. The offset is 0.5 m long, within both the 0.58 m
                // arms and the 0.84 m legs.
                a.SetIKPosition(g, a.GetBoneTransform(BonesOf(g).upper)->position() + Vec3{0, -0.4f, 0.3f});
            }
        };
        Frames(2);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.message)) << c.message;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "Animator on \"Rider\""));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "reported once, not every frame";
        EXPECT_FALSE(animator->HasLimb(c.broken));
        if (brokenEnd) {
            ExpectNear(brokenEnd->position(), brokenAt, 1e-6f, "not moved");
        }
        for (AvatarIKGoal g : kGoals) {
            if (g == c.broken) continue;
            const LimbBones b = BonesOf(g);
            ExpectNear(At(b.end), At(b.upper) + Vec3{0, -0.4f, 0.3f}, 1e-4f, "the other limbs still reach");
        }
    }
}

TEST_F(AnimatorTest, JointsDestroyedOrReassignedAtRunTimeAreFollowed) {
    GameObject* rider = BuildRider();
    // Within reach of both arms, about 0.47 m from the right shoulder and 0.55 m from the left, so
    // the same goal still works after the right hand's joints are swapped for the left arm's.
    const Vec3 grip{0.1f, 1.25f, 0.35f};
    Probe(rider)->onIK = [&](Animator& a) {
        a.SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
        a.SetIKPosition(AvatarIKGoal::RightHand, grip);
        a.SetLookAtWeight(1);
        a.SetLookAtPosition({3, 1.7f, 1});
    };
    Frames(1);
    ExpectNear(At(HumanBone::RightHand), grip, 1e-4f);
    // The head goes: the look-at has nothing to turn, the arm keeps working.
    engine_->DestroyImmediate(Bone(HumanBone::Head)->gameObject());
    Frames(2);
    EXPECT_EQ(animator->GetBoneTransform(HumanBone::Head), nullptr);
    ExpectNear(At(HumanBone::RightHand), grip, 1e-4f);
    // The right hand's goal moves to a new chain: the old one is let go to its animated pose.
    Transform* oldUpper = Bone(HumanBone::RightUpperArm);
    animator->rightUpperArm = Bone(HumanBone::LeftUpperArm)->gameObject();
    animator->rightForearm = Bone(HumanBone::LeftForearm)->gameObject();
    animator->rightHand = Bone(HumanBone::LeftHand)->gameObject();
    Frames(1);
    EXPECT_EQ(oldUpper->localRotation(), Quat::identity());
    ExpectNear(At(HumanBone::RightHand), grip, 1e-4f, "the new chain reaches (it is now the right hand)");
}

TEST_F(AnimatorTest, FingerPosesAreCopiedWithEachHandsOwnCount) {
    // A reference hand with four finger bones, a rig hand with two, and one with five.
    auto roots = Build(R"({"objects": [
        {"name": "Ref", "children": [{"name": "A", "rotation": [10, 0, 0], "children": [
            {"name": "A2", "rotation": [20, 0, 0]}]}, {"name": "B", "rotation": [0, 0, 30], "children": [
            {"name": "B2", "rotation": [0, 0, 40]}]}]},
        {"name": "Short", "rotation": [0, 90, 0], "children": [{"name": "A"}, {"name": "B"}]},
        {"name": "Long", "children": [{"name": "A", "children": [{"name": "A2"}]}, {"name": "B", "children": [
            {"name": "B2"}]}, {"name": "C", "rotation": [0, 5, 0]}]}]})");
    ASSERT_EQ(roots.size(), 3u);
    Transform* ref = roots[0]->transform();
    auto rotations = [](Transform* t) {
        std::vector<Transform*> all;
        t->Descendants(all);
        std::vector<Vec3> out;
        for (Transform* x : all) out.push_back(x->localEulerAngles());
        return out;
    };
    std::vector<Transform*> scratch;
    // Bones are paired by their place in the depth-first list under each hand, not by name, and
    // copying stops at the shorter list: four against two gives 2. That is why Short's B receives
    // A2's 20 degrees.
    EXPECT_EQ(ik::CopyFingerPose(*ref, *roots[1]->transform(), scratch), 2);
    auto shortHand = rotations(roots[1]->transform());
    ASSERT_EQ(shortHand.size(), 3u);
    EXPECT_NEAR(shortHand[0].y, 90, 1e-3f) << "the hand itself is not changed";
    EXPECT_NEAR(shortHand[1].x, 10, 1e-3f) << "A takes A's pose";
    EXPECT_NEAR(shortHand[2].x, 20, 1e-3f) << "the second place takes the reference's second place (A2)";

    EXPECT_EQ(ik::CopyFingerPose(*ref, *roots[2]->transform()), 4);
    auto longHand = rotations(roots[2]->transform());
    // The list starts with the hand itself: Long, A, A2, B, B2, C. Index 2 is therefore A2, 4 is
    // B2, and 5 is C, the one bone with no partner among the reference's four.
    ASSERT_EQ(longHand.size(), 6u);
    EXPECT_NEAR(longHand[2].x, 20, 1e-3f);
    EXPECT_NEAR(longHand[4].z, 40, 1e-3f);
    EXPECT_NEAR(longHand[5].y, 5, 1e-3f) << "a bone past the reference's count is left alone";
    // Copying from a shorter hand reads no bone it does not have.
    EXPECT_EQ(ik::CopyFingerPose(*roots[1]->transform(), *roots[2]->transform(), scratch), 2);
}

TEST_F(AnimatorTest, ASceneWithoutAnimatorsHasNoAnimationSystem) {
    Build(R"({"objects": [{"name": "Car", "children": [{"name": "Seat"}]}]})");
    Frames(3);
    EXPECT_EQ(engine_->GetSystem<AnimationSystem>(), nullptr);
    BuildRider();
    // No frame has run since the rider was built, so the system comes into being with the first
    // animator and not with the first pass.
    EXPECT_NE(engine_->GetSystem<AnimationSystem>(), nullptr);
}

TEST_F(AnimatorTest, ACopiedRiderPosesItsOwnJoints) {
    GameObject* original = BuildRider();
    Frames(1);  // the original bound and posed once before it is copied
    GameObject* copy = engine_->Instantiate(original, {2, 0, 0}, Quat::Euler(0, 90, 0));
    ASSERT_NE(copy, nullptr);
    // The fixture's `animator`, and with it Bone and At, still belongs to the original, so the
    // copy's joints have to be fetched through this pointer.
    Animator* copied = copy->GetComponent<Animator>();
    ASSERT_NE(copied, nullptr);
    Transform* hand = copied->GetBoneTransform(HumanBone::LeftHand);
    ASSERT_NE(hand, nullptr);
    EXPECT_TRUE(hand->IsChildOf(copy->transform())) << "the copy's joints are its own";
    const std::vector<Quat> originalPose = LocalRotations(original);
    // Given in the rider's own frame and carried into the world by the copy's placement. With the
    // copy at x = 2 and turned 90 degrees, (-0.25, 1.2, 0.3) becomes (2.3, 1.2, 0.25).
    const Vec3 grip = copy->transform()->TransformPoint({-0.25f, 1.2f, 0.3f});
    const Vec3 otherGrip = copy->transform()->TransformPoint({0.25f, 1.2f, 0.3f});
    Probe(copy)->onIK = [&](Animator& a) {
        a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
        a.SetIKPosition(AvatarIKGoal::LeftHand, grip);
        a.SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
        a.SetIKPosition(AvatarIKGoal::RightHand, otherGrip);
    };
    Frames(1);
    ExpectNear(hand->position(), grip, 1e-4f, "the copy's hand on its grip");
    // The right arm was bound straight, so it bends the rig's way: the elbow back, in the copy's own frame
    // (the copy faces +X).
    Transform* shoulder = copied->GetBoneTransform(HumanBone::RightUpperArm);
    const Vec3 line = (otherGrip - shoulder->position()).Normalized();
    const Vec3 elbow = ik::Across(copied->GetBoneTransform(HumanBone::RightForearm)->position() - shoulder->position(), line);
    // Straight back is not at a right angle to the arm's line, which slopes forward and down, so
    // even a perfect bend scores only about 0.76 here. That leaves 0.7 as a tight bound, not a
    // loose one.
    EXPECT_GT(Vec3::Dot(elbow.Normalized(), copy->transform()->TransformDirection({0, 0, -1})), 0.7f);
    EXPECT_EQ(LocalRotations(original), originalPose) << "the original is not touched";
}

TEST_F(AnimatorTest, AKneeFollowsItsHint) {
    GameObject* rider = BuildRider();
    float hintWeight = 1;
    const Vec3 peg{-0.16f, 0.4f, 0.1f};
    const Vec3 outside{-1.5f, 0.6f, 0.3f};  // knees out, as on a bike's tank
    Probe(rider)->onIK = [&](Animator& a) {
        a.SetIKPositionWeight(AvatarIKGoal::LeftFoot, 1);
        a.SetIKPosition(AvatarIKGoal::LeftFoot, peg);
        a.SetIKHintPosition(AvatarIKHint::LeftKnee, outside);
        a.SetIKHintPositionWeight(AvatarIKHint::LeftKnee, hintWeight);
    };
    auto kneeAcross = [&] {
        const Vec3 hip = At(HumanBone::LeftThigh);
        return ik::Across(At(HumanBone::LeftShin) - hip, (peg - hip).Normalized()).Normalized();
    };
    const Vec3 hip = At(HumanBone::LeftThigh);
    // With hip and foot fixed, the knee can only swing round the line between them, so just the
    // part of the hint's direction across that line can be followed. The 0.999 below allows about
    // 2.6 degrees.
    const Vec3 towardsHint = ik::Across(outside - hip, (peg - hip).Normalized()).Normalized();
    Frames(1);
    ExpectNear(At(HumanBone::LeftFoot), peg, 1e-4f, "the foot on the peg");
    EXPECT_GT(Vec3::Dot(kneeAcross(), towardsHint), 0.999f) << "the knee points at its hint";
    hintWeight = 0.5f;
    Frames(1);
    const Vec3 half = kneeAcross();
    // At half weight the knee must show both influences, the animated forward bend and the
    // sideways hint. The bounds check that neither has won outright, not an exact blend.
    EXPECT_GT(half.z, 0.3f) << "still partly forward, as animated";
    EXPECT_LT(half.x, -0.3f) << "and partly out";
    ExpectNear(At(HumanBone::LeftFoot), peg, 1e-4f);
    hintWeight = 0;
    Frames(1);
    const Vec3 forward = ik::Across({0, 0, 1}, (peg - hip).Normalized()).Normalized();
    EXPECT_GT(Vec3::Dot(kneeAcross(), forward), 0.999f) << "without the hint, forward as animated";
}

TEST_F(AnimatorTest, GoalsThatAreNotNumbersAreRefused) {
    GameObject* rider = BuildRider();
    const Vec3 grip{-0.25f, 1.2f, 0.3f};
    const Quat turn = Quat::Euler(-60, 0, 0);
    int pass = 0;
    Probe(rider)->onIK = [&](Animator& a) {
        a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
        a.SetIKRotationWeight(AvatarIKGoal::LeftHand, 1);
        // The first pass stores good values and returns early. The later passes try to overwrite
        // them with bad ones, so the goal read at the end shows which survived.
        if (pass++ == 0) {
            a.SetIKPosition(AvatarIKGoal::LeftHand, grip);
            a.SetIKRotation(AvatarIKGoal::LeftHand, turn);
            return;
        }
        a.SetIKPosition(AvatarIKGoal::LeftHand, {NAN, 1, 0});
        a.SetIKRotation(AvatarIKGoal::LeftHand, {0, NAN, 0, 1});
        a.SetIKHintPosition(AvatarIKHint::LeftElbow, {0, -INFINITY, 0});
        // No valid look-at point is ever given, so the head is asked at full weight to look with
        // nothing but refused targets. Its rotation must still come out finite.
        a.SetLookAtWeight(1);
        a.SetLookAtPosition({NAN, NAN, NAN});
    };
    LogCapture log;
    Frames(3);
    EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::LeftHand), grip) << "the goal keeps its value";
    ExpectNear(At(HumanBone::LeftHand), grip, 1e-4f);
    EXPECT_LT(Quat::Angle(Bone(HumanBone::LeftHand)->rotation(), turn), 0.05f);
    // Adding the four parts lets one test cover them all, as a NaN or an infinity in any of them
    // makes the sum non-finite.
    for (Quat q : LocalRotations(rider)) EXPECT_TRUE(std::isfinite(q.x + q.y + q.z + q.w));
    // Two passes with four refused values each make eight refusals, and they must give a single
    // line in the log.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "one warning, not one a frame";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Animator on \"Rider\": an IK goal that is not a number was refused"));
}

TEST_F(AnimatorTest, ABoneOfNoLengthIsReportedAndLeftAlone) {
    LogCapture log;
    // The forearm sits exactly on the upper arm, so the first bone has no direction to turn. The
    // other limbs name no joints at all, and the single warning expected below shows that such
    // limbs are not reported.
    auto roots = Build(R"({"objects": [{"name": "Stub", "components": [{"type": "Animator",
        "leftUpperArm": "ua", "leftForearm": "fa", "leftHand": "h"}], "children": [
        {"name": "UpperArm", "id": "ua", "position": [0, 1.5, 0], "children": [
          {"name": "Forearm", "id": "fa", "position": [0, 0, 0], "children": [
            {"name": "Hand", "id": "h", "position": [0, -0.3, 0]}]}]}]}]})");
    ASSERT_EQ(roots.size(), 1u);
    // Set by hand because this rig does not come from BuildRider, which normally fills it in.
    animator = roots[0]->GetComponent<Animator>();
    Probe(roots[0])->onIK = [](Animator& a) {
        a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
        a.SetIKPosition(AvatarIKGoal::LeftHand, {0.2f, 1.4f, 0.2f});
    };
    const std::vector<Quat> pose = LocalRotations(roots[0]);
    Frames(2);
    EXPECT_FALSE(animator->HasLimb(AvatarIKGoal::LeftHand));
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Animator on \"Stub\": a bone of leftUpperArm / leftForearm / leftHand has no length"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(LocalRotations(roots[0]), pose);
}
