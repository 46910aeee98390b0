#pragma once
// Poses the rider of a motorbike or the driver of a car: sits the character on its seat, puts the hands
// on the handlebars or the steering wheel and the feet on the pegs or pedals through the animator's IK,
// turns the head towards a look target that swings with the steering, leans the upper body into the
// turn, and copies a finger pose from reference hands.
//
// It sits on the character's root next to its Animator; the vehicle is the Vehicle on the root object of
// the hierarchy, whatever kind it is, and only its steering input is read. The character has no collider
// and no mass: posing it changes nothing the physics sees.
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/data/Registry.h"

class Vehicle;

namespace Brumo {

class IKRacer : public Component, public AnimatorIKHandler {
public:
    Ref<Animator> animator;  // the one on this object when not set
    bool enableIK = true;
    float ikWeight = 1.0f;   // position and rotation weight of every goal (0..1); 0.5 is halfway from the
                             // animated pose to the targets
    Ref<GameObject> rightHandTarget, leftHandTarget, leftFootTarget, rightFootTarget;
    Ref<GameObject> driverLookTarget;  // the point the head looks at; swings sideways with the steering
    Vec3 seatPosition;                 // the character's local position in its parent, every frame
    Ref<GameObject> leftHandRef, rightHandRef;  // reference hands whose finger pose is copied
    float lookSwing = 1.0f;  // metres the look target moves sideways at full steering
    float bodyLean = 0.0f;   // degrees the spine rolls into the turn at full steering
    float initialDriverLookX = 0.0f;  // the look target's local x at rest, taken at creation
    float steer = 0.0f;               // the vehicle's steering input, read every frame (-1..1)

    template <class V> void Fields(V& v) {
        v("animator", animator);
        v("enableIK", enableIK);
        v("ikWeight", ikWeight);
        v("rightHandTarget", rightHandTarget);
        v("leftHandTarget", leftHandTarget);
        v("leftFootTarget", leftFootTarget);
        v("rightFootTarget", rightFootTarget);
        v("driverLookTarget", driverLookTarget);
        v("seatPosition", seatPosition);
        v("leftHandRef", leftHandRef);
        v("rightHandRef", rightHandRef);
        v("lookSwing", lookSwing);
        v("bodyLean", bodyLean);
    }

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnAnimatorIK(Animator& a) override;

    // The vehicle whose steering is read (the Vehicle on the root object), or nullptr.
    Vehicle* vehicle() const { return vehicle_.get(); }

private:
    void SetGoal(Animator& a, AvatarIKGoal goal, GameObject* target, float weight);
    Ref<Vehicle> vehicle_;
    Ref<GameObject> leanedSpine_;  // the spine whose rest rotation is kept below
    Quat spineRest_;
    std::vector<Transform*> scratch_;
};

}  // namespace Brumo
