// The riders and drivers of the shipped vehicles: hands on the bars or the wheel, feet on the pegs or
// pedals, whatever the steering; the IK weight blends; switching IK off lets go of every goal.
#include <cmath>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "vehicles/IKRacer.h"
#include "tests/vehicles/VehicleFixture.h"

using Brumo::IKRacer;

namespace {

float Dist(const Vec3& a, const Vec3& b) { return Vec3::Distance(a, b); }

struct Limb {
    const char* name;
    HumanBone bone;
};
const Limb kLimbs[] = {
    {"left hand", HumanBone::LeftHand},
    {"right hand", HumanBone::RightHand},
    {"left foot", HumanBone::LeftFoot},
    {"right foot", HumanBone::RightFoot},
};

}  // namespace

class IKRacerTest : public VehicleTest {
protected:
    IKRacer* Figure(GameObject* vehicle) {
        IKRacer* r = vehicle ? vehicle->GetComponentInChildren<IKRacer>() : nullptr;
        EXPECT_NE(r, nullptr);
        return r;
    }
    static GameObject* Target(IKRacer& r, const Limb& l) {
        if (l.bone == HumanBone::LeftHand) return r.leftHandTarget.get();
        if (l.bone == HumanBone::RightHand) return r.rightHandTarget.get();
        if (l.bone == HumanBone::LeftFoot) return r.leftFootTarget.get();
        return r.rightFootTarget.get();
    }
    static Vec3 At(IKRacer& r, HumanBone b) { return r.animator->GetBoneTransform(b)->position(); }
};

class ShippedFigures : public IKRacerTest, public ::testing::WithParamInterface<const char*> {};

// Every limb lands on its target (within a centimetre) straight, at full lock both ways and while the bike
// leans, and no bone of the figure changes its length or its place in its parent.
TEST_P(ShippedFigures, HandsAndFeetStayOnTheirTargetsWhateverTheSteering) {
    Ground();
    GameObject* car = Spawn(GetParam());
    ASSERT_NE(car, nullptr);
    IKRacer* r = Figure(car);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->animator.get(), nullptr);
    EXPECT_EQ(r->vehicle(), car->GetComponent<Vehicle>());
    std::vector<Transform*> joints;
    r->transform()->Descendants(joints);
    std::vector<Vec3> rest;
    for (Transform* t : joints) rest.push_back(t->localPosition());

    for (float steer : {0.0f, 1.0f, -1.0f}) {
        Pedals().throttle = 0.6f;
        Pedals().steering = steer;
        Frames(45);
        EXPECT_FLOAT_EQ(r->steer, steer);
        for (const Limb& l : kLimbs) {
            GameObject* target = Target(*r, l);
            ASSERT_NE(target, nullptr) << l.name;
            EXPECT_LT(Dist(At(*r, l.bone), target->transform()->position()), 0.01f)
                << GetParam() << " " << l.name << " at steering " << steer;
        }
    }
    for (size_t i = 0; i < joints.size(); ++i) {
        if (joints[i] == r->transform()) continue;
        EXPECT_LT(Dist(joints[i]->localPosition(), rest[i]), 1e-5f) << joints[i]->gameObject()->name;
    }
    // The figure weighs nothing and collides with nothing.
    std::vector<Collider*> colliders;
    r->gameObject()->GetComponentsInChildren(colliders);
    EXPECT_TRUE(colliders.empty());
    EXPECT_EQ(r->GetComponentInChildren<Rigidbody>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Vehicles, ShippedFigures,
                         ::testing::Values("Apex", "Slider", "Comet", "Brute", "Viper", "Scrambler", "RaceCar",
                                           "Opponent_Yellow"));

// A weight of one half puts each hand halfway between where it hangs without IK and its grip.
TEST_F(IKRacerTest, TheIKWeightBlendsFromTheAnimatedPoseToTheTargets) {
    Ground();
    GameObject* bike = Spawn("Viper");
    IKRacer* r = Figure(bike);
    ASSERT_NE(r, nullptr);
    r->enableIK = false;
    Frames(2);
    Vec3 hanging = At(*r, HumanBone::RightHand);
    Vec3 grip = r->rightHandTarget->transform()->position();
    ASSERT_GT(Dist(hanging, grip), 0.03f) << "the rig's rest pose must differ from the grip for this to show";
    r->enableIK = true;
    r->ikWeight = 0.5f;
    Frames(2);
    EXPECT_LT(Dist(At(*r, HumanBone::RightHand), (hanging + grip) * 0.5f), 0.01f);
    EXPECT_FLOAT_EQ(r->animator->GetIKPositionWeight(AvatarIKGoal::LeftFoot), 0.5f);
    EXPECT_FLOAT_EQ(r->animator->GetIKRotationWeight(AvatarIKGoal::RightHand), 0.5f);
    EXPECT_FLOAT_EQ(r->animator->GetLookAtWeight(), 0.5f);
    r->ikWeight = 1.0f;
    Frames(2);
    EXPECT_LT(Dist(At(*r, HumanBone::RightHand), grip), 0.01f);
}

// Switching IK off lets go of every goal, the left hand and the feet included: the limbs go back to the
// rig's own pose.
TEST_F(IKRacerTest, SwitchingIKOffReleasesEveryGoal) {
    Ground();
    GameObject* car = Spawn("Apex");
    IKRacer* r = Figure(car);
    ASSERT_NE(r, nullptr);
    Animator& a = *r->animator;
    for (AvatarIKGoal g : {AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot, AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand})
        ASSERT_EQ(a.GetIKPositionWeight(g), 1.0f);
    r->enableIK = false;
    Frames(1);
    for (AvatarIKGoal g : {AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot, AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand}) {
        EXPECT_EQ(a.GetIKPositionWeight(g), 0.0f) << static_cast<int>(g);
        EXPECT_EQ(a.GetIKRotationWeight(g), 0.0f) << static_cast<int>(g);
    }
    EXPECT_EQ(a.GetLookAtWeight(), 0.0f);
    Frames(1);
    for (const Limb& l : kLimbs)
        EXPECT_GT(Dist(At(*r, l.bone), Target(*r, l)->transform()->position()), 0.005f) << l.name << " still pinned";
}

// A pair whose target is gone lets go (rather than holding the last place), the other pair holds on.
TEST_F(IKRacerTest, APairMissingATargetIsReleasedAndTheOtherPairHolds) {
    Ground();
    GameObject* bike = Spawn("Scrambler");
    IKRacer* r = Figure(bike);
    ASSERT_NE(r, nullptr);
    engine_->DestroyImmediate(r->leftFootTarget.get());
    Frames(2);
    EXPECT_EQ(r->animator->GetIKPositionWeight(AvatarIKGoal::LeftFoot), 0.0f);
    EXPECT_EQ(r->animator->GetIKPositionWeight(AvatarIKGoal::RightFoot), 0.0f);
    EXPECT_EQ(r->animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.0f);
    EXPECT_LT(Dist(At(*r, HumanBone::LeftHand), r->leftHandTarget->transform()->position()), 0.01f);
}

// Full right lock: the look target settles `lookSwing` right of its rest, 95 % of the way in about a
// second at 60 frames a second; the head turns right and the upper body leans right with it.
TEST_F(IKRacerTest, TheHeadAndBodyTurnIntoTheTurn) {
    Ground();
    GameObject* bike = Spawn("Viper");
    IKRacer* r = Figure(bike);
    ASSERT_NE(r, nullptr);
    Transform* look = r->driverLookTarget->transform();
    const float rest = r->initialDriverLookX;
    EXPECT_NEAR(look->localPosition().x, rest, 1e-4f);
    Vec3 headAhead = r->animator->GetBoneTransform(HumanBone::Head)->forward();
    Vec3 spineUp = r->animator->GetBoneTransform(HumanBone::Spine)->up();
    Pedals().steering = 1.0f;
    Frames(60);
    const float moved = (look->localPosition().x - rest) / r->lookSwing;
    EXPECT_GT(moved, 0.93f);
    EXPECT_LT(moved, 0.97f);
    Frames(120);
    EXPECT_NEAR(look->localPosition().x - rest, r->lookSwing, 0.01f);
    Transform* chassis = bike->GetComponent<Vehicle>()->chassis->transform();
    Vec3 right = chassis->right();
    // The head faces more to the right than before, the spine tilts its top to the right.
    EXPECT_GT(Vec3::Dot(r->animator->GetBoneTransform(HumanBone::Head)->forward(), right),
              Vec3::Dot(headAhead, right) + 0.1f);
    EXPECT_GT(Vec3::Dot(r->animator->GetBoneTransform(HumanBone::Spine)->up(), right),
              Vec3::Dot(spineUp, right) + 0.1f);
}
