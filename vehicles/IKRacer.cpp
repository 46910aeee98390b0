#include "vehicles/IKRacer.h"

#include <algorithm>

#include "platform/anim/HandPose.h"
#include "platform/core/Engine.h"
#include "vehicles/Vehicle.h"

namespace Brumo {

RL_COMPONENT(IKRacer, "IKRacer");

void IKRacer::Awake() {
    if (!animator) animator = Ref<Animator>(GetComponent<Animator>());
    vehicle_ = Ref<Vehicle>(transform()->root()->gameObject()->GetComponent<Vehicle>());
    if (GameObject* look = driverLookTarget.get()) initialDriverLookX = look->transform()->localPosition().x;
}

void IKRacer::Update() {
    transform()->SetLocalPosition(seatPosition);
    if (Vehicle* v = vehicle_.get()) steer = std::clamp(v->steerInput, -1.0f, 1.0f);
    if (GameObject* look = driverLookTarget.get()) {
        Transform* t = look->transform();
        Vec3 p = t->localPosition();
        p.x = Mathf::Lerp(p.x, initialDriverLookX + steer * lookSwing, Mathf::Clamp01(3.0f * Time::deltaTime()));
        t->SetLocalPosition(p);
    }
    // The upper body hangs into the turn: a roll of the spine's rest rotation (a negative roll leans
    // right, the way the motorbike's chassis leans in a right-hand turn).
    Animator* a = animator.get();
    GameObject* spine = a ? a->spine.get() : nullptr;
    if (spine != leanedSpine_.get()) {
        leanedSpine_ = Ref<GameObject>(spine);
        if (spine) spineRest_ = spine->transform()->localRotation();
    }
    if (spine && bodyLean != 0.0f)
        spine->transform()->SetLocalRotation(spineRest_ * Quat::AngleAxis(-steer * bodyLean, Vec3::forward()));
}

void IKRacer::SetGoal(Animator& a, AvatarIKGoal goal, GameObject* target, float weight) {
    a.SetIKPositionWeight(goal, weight);
    a.SetIKRotationWeight(goal, weight);
    if (weight <= 0.0f) return;
    a.SetIKPosition(goal, target->transform()->position());
    a.SetIKRotation(goal, target->transform()->rotation());
}

void IKRacer::OnAnimatorIK(Animator& a) {
    if (!enableIK) {
        a.ReleaseGoals();
        return;
    }
    const float w = Mathf::Clamp01(ikWeight);
    if (GameObject* look = driverLookTarget.get()) {
        a.SetLookAtWeight(w);
        a.SetLookAtPosition(look->transform()->position());
    } else {
        a.SetLookAtWeight(0);
    }
    // A pair of limbs is posed only when both of its targets are there; a pair with a target gone lets go
    // rather than holding the last place it was given.
    GameObject* rh = rightHandTarget.get();
    GameObject* lh = leftHandTarget.get();
    const float hands = rh && lh ? w : 0.0f;
    SetGoal(a, AvatarIKGoal::RightHand, rh, hands);
    SetGoal(a, AvatarIKGoal::LeftHand, lh, hands);
    GameObject* lf = leftFootTarget.get();
    GameObject* rf = rightFootTarget.get();
    const float feet = lf && rf ? w : 0.0f;
    SetGoal(a, AvatarIKGoal::LeftFoot, lf, feet);
    SetGoal(a, AvatarIKGoal::RightFoot, rf, feet);
}

void IKRacer::LateUpdate() {
    GameObject* lref = leftHandRef.get();
    GameObject* rref = rightHandRef.get();
    Animator* a = animator.get();
    if (!lref || !rref || !a) return;
    // Each hand is walked with its own bone count (CopyFingerPose leaves bones past the shorter list).
    if (Transform* lh = a->GetBoneTransform(HumanBone::LeftHand)) ik::CopyFingerPose(*lref->transform(), *lh, scratch_);
    if (Transform* rh = a->GetBoneTransform(HumanBone::RightHand)) ik::CopyFingerPose(*rref->transform(), *rh, scratch_);
}

}  // namespace Brumo
