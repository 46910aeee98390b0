#pragma once
// A humanoid rig and its inverse kinematics. The joints are scene objects named by reference in the data
// (hips, spine, head, and per side the upper arm, forearm and hand, the thigh, shin and foot; the finger
// bones are whatever lies below each hand). The pose the joints hold when the frame's updates are over is
// the animated pose; once per frame the IK pass (AnimationSystem, after the updates and routines, before
// LateUpdate) asks the components on the animator's object for goals and bends the limbs and the head
// towards them:
//
//   class Rider : public Component, public AnimatorIKHandler {
//       void OnAnimatorIK(Animator& a) override {
//           a.SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
//           a.SetIKPosition(AvatarIKGoal::RightHand, grip->transform()->position());
//       }
//   };
//
// Goals keep their values from pass to pass until they are changed (ReleaseGoals lets go of all of
// them). Weights are 0..1: a hand's position weight moves its target from where the animated hand is to
// the goal, its rotation weight turns it from the animated turn to the goal's. At the start of the next
// frame the joints the pass moved go back to the animated pose, so the updates of that frame see (and
// may change) the animated pose, not the solved one. A joint someone set after the pass keeps that value
// and it becomes the animated pose.
#include <array>
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
// Where the knee or elbow of a limb should point.
enum class AvatarIKHint { LeftKnee = 0, RightKnee = 1, LeftElbow = 2, RightElbow = 3 };

enum class HumanBone {
    Hips, Spine, Head,
    LeftUpperArm, LeftForearm, LeftHand, RightUpperArm, RightForearm, RightHand,
    LeftThigh, LeftShin, LeftFoot, RightThigh, RightShin, RightFoot,
    Count
};

class Animator;

// Implemented by components that set IK goals: called once per IK pass on every enabled component of the
// animator's object that implements it, in the order of the object's components.
class AnimatorIKHandler {
public:
    virtual ~AnimatorIKHandler() = default;
    virtual void OnAnimatorIK(Animator& animator) = 0;
};

class Animator : public Component {
public:
    Ref<GameObject> hips, spine, head;
    Ref<GameObject> leftUpperArm, leftForearm, leftHand, rightUpperArm, rightForearm, rightHand;
    Ref<GameObject> leftThigh, leftShin, leftFoot, rightThigh, rightShin, rightFoot;
    float lookAtMaxAngle = 70.0f;  // degrees the look-at turns the head from its animated direction at most

    template <class V> void Fields(V& v) {
        v("hips", hips);
        v("spine", spine);
        v("head", head);
        v("leftUpperArm", leftUpperArm);
        v("leftForearm", leftForearm);
        v("leftHand", leftHand);
        v("rightUpperArm", rightUpperArm);
        v("rightForearm", rightForearm);
        v("rightHand", rightHand);
        v("leftThigh", leftThigh);
        v("leftShin", leftShin);
        v("leftFoot", leftFoot);
        v("rightThigh", rightThigh);
        v("rightShin", rightShin);
        v("rightFoot", rightFoot);
        v("lookAtMaxAngle", lookAtMaxAngle);
    }
    void Awake() override;
    void OnDisable() override;

    // The joint's transform, or nullptr when the rig has none.
    Transform* GetBoneTransform(HumanBone bone) const;
    // Whether the limb of a goal is a usable chain (all three joints set, each below the one before, no
    // bone of zero length). Checked when the joints are bound, at the first pass or after they changed.
    bool HasLimb(AvatarIKGoal goal);

    // Goals, in world space. Weights are clamped to 0..1 (NaN reads as 0). A position or rotation that is
    // not a number is refused (the goal keeps its value), with one warning per animator.
    void SetIKPosition(AvatarIKGoal goal, const Vec3& position);
    void SetIKRotation(AvatarIKGoal goal, const Quat& rotation);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight) { goals_[Index(goal)].positionWeight = Weight(weight); }
    void SetIKRotationWeight(AvatarIKGoal goal, float weight) { goals_[Index(goal)].rotationWeight = Weight(weight); }
    Vec3 GetIKPosition(AvatarIKGoal goal) const { return goals_[Index(goal)].position; }
    Quat GetIKRotation(AvatarIKGoal goal) const { return goals_[Index(goal)].rotation; }
    float GetIKPositionWeight(AvatarIKGoal goal) const { return goals_[Index(goal)].positionWeight; }
    float GetIKRotationWeight(AvatarIKGoal goal) const { return goals_[Index(goal)].rotationWeight; }
    // A point the knee or elbow bends towards, blended by its weight with the animated bend.
    void SetIKHintPosition(AvatarIKHint hint, const Vec3& position);
    void SetIKHintPositionWeight(AvatarIKHint hint, float weight) { hints_[Index(hint)].weight = Weight(weight); }
    float GetIKHintPositionWeight(AvatarIKHint hint) const { return hints_[Index(hint)].weight; }
    void SetLookAtPosition(const Vec3& position);
    void SetLookAtWeight(float weight) { lookAtWeight_ = Weight(weight); }
    Vec3 GetLookAtPosition() const { return lookAtPosition_; }
    float GetLookAtWeight() const { return lookAtWeight_; }
    // Lets go of everything: every goal's, hint's and the look-at's weight becomes 0.
    void ReleaseGoals();

    // The IK pass (AnimationSystem calls it): takes the joints' pose as the animated one, asks the
    // handlers for goals, solves. Does nothing while the animator is disabled or inactive.
    void RunIKPass();
    // Puts the joints the last pass moved back into the animated pose (the start of every frame, and
    // when the animator is disabled). A joint changed since the pass is left as it is.
    void RestoreAnimatedPose();

private:
    static constexpr int kBones = static_cast<int>(HumanBone::Count);
    struct Goal {
        Vec3 position;
        Quat rotation;
        float positionWeight = 0, rotationWeight = 0;
    };
    struct Hint {
        Vec3 position;
        float weight = 0;
    };
    struct Limb {
        HumanBone upper, mid, end;
        const char *upperName, *midName, *endName;
        Vec3 defaultBend;  // in the animator's frame, for a limb bound straight
    };
    static const std::array<Limb, 4> kLimbs;  // by AvatarIKGoal
    template <class E> static size_t Index(E e) {
        size_t i = static_cast<size_t>(e);
        return i < 4 ? i : 0;
    }
    static float Weight(float w) { return w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f; }
    const Ref<GameObject>& BoneField(HumanBone bone) const;
    bool BindingChanged() const;
    void Bind();
    void SolveLookAt();
    void SolveLimb(int goal);
    bool Usable(const Vec3& v);
    bool Usable(const Quat& q);

    std::array<Goal, 4> goals_{};
    std::array<Hint, 4> hints_{};
    Vec3 lookAtPosition_;
    float lookAtWeight_ = 0;
    bool warnedBadGoal_ = false;

    bool bound_ = false;
    std::array<Ref<GameObject>, kBones> boundTo_{};  // the joints the binding was made for
    std::array<bool, 4> limbOk_{};
    std::array<Vec3, 4> restBend_{};  // per limb, in the animator's frame
    bool headOk_ = false;
    Vec3 headForward_{0, 0, 1}, headUp_{0, 1, 0};  // the animator's forward and up in the head's frame
    // Per joint: the animated local rotation, and what the last pass left there.
    std::array<Quat, kBones> animated_{};
    std::array<Quat, kBones> written_{};
    std::array<bool, kBones> moved_{};  // the last pass changed this joint
};
