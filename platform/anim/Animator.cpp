/*
 * Binds the joint references into usable limbs, then on each pass records the animated rotations,
 * lets the handlers set goals, and turns the head and limbs towards them. The steps share state
 * held per joint: boundTo_ is the object the binding was made for, animated_ and written_ are its
 * local rotation before and after the solve, and moved_ marks what RestoreAnimatedPose has to put
 * back. Restoring must come before recording, or a solved pose would be taken for the animated
 * one. A joint reference that no longer matches boundTo_ leads to a new Bind.
 */
#include "platform/anim/Animator.h"

#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/TwoBoneIK.h"
#include "platform/core/Log.h"

RL_COMPONENT(Animator, "Animator");

// Knees bend forward, elbows backward, when the rig gives no bend of its own (a limb bound straight).
const std::array<Animator::Limb, 4> Animator::kLimbs = {{
    {HumanBone::LeftThigh, HumanBone::LeftShin, HumanBone::LeftFoot, "leftThigh", "leftShin", "leftFoot", {0, 0, 1}},
    {HumanBone::RightThigh, HumanBone::RightShin, HumanBone::RightFoot, "rightThigh", "rightShin", "rightFoot", {0, 0, 1}},
    {HumanBone::LeftUpperArm, HumanBone::LeftForearm, HumanBone::LeftHand, "leftUpperArm", "leftForearm", "leftHand",
     {0, 0, -1}},
    {HumanBone::RightUpperArm, HumanBone::RightForearm, HumanBone::RightHand, "rightUpperArm", "rightForearm",
     "rightHand", {0, 0, -1}},
}};

namespace {
// Lengths below this count as zero; it is squared where a squared length is compared.
constexpr float kTiny = 1e-6f;
}

void Animator::Awake() { AnimationSystem::Get(); }

void Animator::OnDisable() { RestoreAnimatedPose(); }

const Ref<GameObject>& Animator::BoneField(HumanBone bone) const {
    switch (bone) {
    case HumanBone::Hips: return hips;
    case HumanBone::Spine: return spine;
    case HumanBone::Head: return head;
    case HumanBone::LeftUpperArm: return leftUpperArm;
    case HumanBone::LeftForearm: return leftForearm;
    case HumanBone::LeftHand: return leftHand;
    case HumanBone::RightUpperArm: return rightUpperArm;
    case HumanBone::RightForearm: return rightForearm;
    case HumanBone::RightHand: return rightHand;
    case HumanBone::LeftThigh: return leftThigh;
    case HumanBone::LeftShin: return leftShin;
    case HumanBone::LeftFoot: return leftFoot;
    case HumanBone::RightThigh: return rightThigh;
    case HumanBone::RightShin: return rightShin;
    case HumanBone::RightFoot: return rightFoot;
    case HumanBone::Count: break;
    }
    // Reached only for Count or a value outside the enum; GetBoneTransform turns Count away before
    // calling.
    return hips;
}

Transform* Animator::GetBoneTransform(HumanBone bone) const {
    if (bone == HumanBone::Count) return nullptr;
    GameObject* go = BoneField(bone).get();
    return go ? go->transform() : nullptr;
}

// Binds on demand, so the answer is current even before the first pass. That makes the call more
// than a query: it may log warnings about broken limbs and put moved joints back.
bool Animator::HasLimb(AvatarIKGoal goal) {
    if (!bound_ || BindingChanged()) Bind();
    return limbOk_[Index(goal)];
}

bool Animator::Usable(const Vec3& v) {
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
    if (!warnedBadGoal_) {
        warnedBadGoal_ = true;
        Log::Warning("Animator on \"{}\": an IK goal that is not a number was refused", gameObject()->name);
    }
    return false;
}

bool Animator::Usable(const Quat& q) {
    return std::isfinite(q.w) && Usable(Vec3{q.x, q.y, q.z});
}

void Animator::SetIKPosition(AvatarIKGoal goal, const Vec3& position) {
    if (Usable(position)) goals_[Index(goal)].position = position;
}

void Animator::SetIKRotation(AvatarIKGoal goal, const Quat& rotation) {
    // Stored at unit length, because SolveLimb hands it straight to Slerp.
    if (Usable(rotation)) goals_[Index(goal)].rotation = rotation.Normalized();
}

void Animator::SetIKHintPosition(AvatarIKHint hint, const Vec3& position) {
    if (Usable(position)) hints_[Index(hint)].position = position;
}

void Animator::SetLookAtPosition(const Vec3& position) {
    if (Usable(position)) lookAtPosition_ = position;
}

// Only the weights are cleared. Positions and rotations stay, so raising a weight again without
// setting a new goal pulls the limb to the old one.
void Animator::ReleaseGoals() {
    for (Goal& g : goals_) g.positionWeight = g.rotationWeight = 0;
    for (Hint& h : hints_) h.weight = 0;
    lookAtWeight_ = 0;
}

bool Animator::BindingChanged() const {
    for (int i = 0; i < kBones; ++i)
        if (!(boundTo_[i] == BoneField(static_cast<HumanBone>(i)).get())) return true;
    return false;
}

void Animator::Bind() {
    // Joints of an earlier binding go back to their animated pose before they are forgotten.
    if (bound_) RestoreAnimatedPose();
    bound_ = true;
    for (int i = 0; i < kBones; ++i) {
        boundTo_[i] = BoneField(static_cast<HumanBone>(i)).get();
        moved_[i] = false;
    }
    const Transform* root = transform();
    const std::string& who = gameObject()->name;
    for (size_t g = 0; g < kLimbs.size(); ++g) {
        const Limb& l = kLimbs[g];
        limbOk_[g] = false;
        Transform* a = GetBoneTransform(l.upper);
        Transform* b = GetBoneTransform(l.mid);
        Transform* c = GetBoneTransform(l.end);
        if (!a && !b && !c) continue;  // a rig without this limb
        if (!a || !b || !c) {
            Log::Warning("Animator on \"{}\": the limb {} / {} / {} is missing \"{}\"; it gets no IK", who, l.upperName,
                         l.midName, l.endName, !a ? l.upperName : (!b ? l.midName : l.endName));
            continue;
        }
        // Each joint strictly below the one before, or turning one would not carry the next along.
        const bool midBelow = b != a && b->IsChildOf(a), endBelow = c != b && c->IsChildOf(b);
        if (!midBelow || !endBelow) {
            Log::Warning("Animator on \"{}\": \"{}\" is not below \"{}\"; the limb gets no IK", who,
                         midBelow ? l.endName : l.midName, midBelow ? l.midName : l.upperName);
            continue;
        }
        const Vec3 pa = a->position(), pb = b->position(), pc = c->position();
        // A bone without length has no direction, so no rotation could aim it.
        if (Vec3::Distance(pa, pb) < kTiny || Vec3::Distance(pb, pc) < kTiny) {
            Log::Warning("Animator on \"{}\": a bone of {} / {} / {} has no length; the limb gets no IK", who,
                         l.upperName, l.midName, l.endName);
            continue;
        }
        limbOk_[g] = true;
        // The side to which the knee or elbow already sticks out from the straight line between
        // the limb's ends. It is kept in the animator's frame so that it turns with the character.
        Vec3 bend = ik::Across(pb - pa, (pc - pa).Normalized());
        restBend_[g] = bend.SqrMagnitude() > kTiny * kTiny ? root->InverseTransformDirection(bend.Normalized())
                                                           : l.defaultBend;
    }
    headOk_ = false;
    if (Transform* h = GetBoneTransform(HumanBone::Head)) {
        headOk_ = true;
        // Takes world directions into the head's own frame. Multiplying the results by a later
        // head rotation tells where the face and crown point then, however the bone's axes happen
        // to lie.
        Quat inv = h->rotation().Inverse();
        headForward_ = inv * root->forward();
        headUp_ = inv * root->up();
    }
}

void Animator::RestoreAnimatedPose() {
    if (!bound_) return;
    for (int i = 0; i < kBones; ++i) {
        if (!moved_[i]) continue;
        // Cleared even when the joint is gone or was changed since the pass, so a second call
        // before the next pass does nothing.
        moved_[i] = false;
        GameObject* go = boundTo_[i].get();
        if (!go) continue;
        Transform* t = go->transform();
        if (t->localRotation() == written_[i]) t->SetLocalRotation(animated_[i]);
    }
}

void Animator::RunIKPass() {
    if (!isActiveAndEnabled()) return;
    if (!bound_ || BindingChanged()) Bind();
    // A second pass in the same frame starts from the animated pose again, not from the solved one.
    RestoreAnimatedPose();
    // Whatever the joints hold now is the animated pose of this frame.
    for (int i = 0; i < kBones; ++i)
        if (GameObject* go = boundTo_[i].get()) animated_[i] = go->transform()->localRotation();

    const auto& comps = gameObject()->components();
    for (size_t k = 0; k < comps.size(); ++k) {  // by index: a handler may add components
        Component* c = comps[k].get();
        if (component_types::Is<AnimatorIKHandler>(c) && c->isActiveAndEnabled())
            component_types::Cast<AnimatorIKHandler>(c)->OnAnimatorIK(*this);
    }
    // A handler may have disabled the animator or changed its joints.
    if (!isActiveAndEnabled()) return;
    if (BindingChanged()) {
        // The recorded rotations belong to the old joints. Without taking them again, a later
        // restore would write them onto the new objects.
        Bind();
        for (int i = 0; i < kBones; ++i)
            if (GameObject* go = boundTo_[i].get()) animated_[i] = go->transform()->localRotation();
    }

    SolveLookAt();
    for (int g = 0; g < 4; ++g) SolveLimb(g);

    for (int i = 0; i < kBones; ++i) {
        GameObject* go = boundTo_[i].get();
        if (!go) continue;
        written_[i] = go->transform()->localRotation();
        // A joint that was merely carried along by its parent keeps its local rotation, so it does
        // not count as moved and is not written on restore.
        moved_[i] = !(written_[i] == animated_[i]);
    }
}

void Animator::SolveLookAt() {
    if (!headOk_ || lookAtWeight_ <= 0.0f) return;
    Transform* h = GetBoneTransform(HumanBone::Head);
    if (!h) return;
    const Quat rot = h->rotation();
    const Vec3 to = lookAtPosition_ - h->position();
    // A target at the head's own position gives no direction to look in.
    if (to.SqrMagnitude() < kTiny * kTiny) return;
    // Turn the head's facing onto the target about its own up, then tilt: the head stays upright.
    const Vec3 up = rot * headUp_;
    const Quat now = Quat::LookRotation(rot * headForward_, up);
    const Quat want = Quat::LookRotation(to, up);
    Quat turn = (want * now.Inverse()).Normalized();
    const float angle = Quat::Angle(Quat::identity(), turn);
    // A negative or NaN limit becomes 0, which scales the turn below to nothing.
    const float limit = lookAtMaxAngle > 0.0f ? lookAtMaxAngle : 0.0f;
    float t = lookAtWeight_;
    // Shrinks the weight so that full weight ends at the limit: for a 140 degree turn and a limit
    // of 70, weight 1 gives t = 0.5 and 70 degrees, and weight 0.5 gives t = 0.25 and 35 degrees.
    if (angle > limit) t *= limit / angle;
    h->SetRotation(Quat::Slerp(Quat::identity(), turn, t) * rot);
}

void Animator::SolveLimb(int g) {
    const Goal& goal = goals_[g];
    if (!limbOk_[g] || (goal.positionWeight <= 0.0f && goal.rotationWeight <= 0.0f)) return;
    const Limb& l = kLimbs[g];
    Transform* a = GetBoneTransform(l.upper);
    Transform* b = GetBoneTransform(l.mid);
    Transform* c = GetBoneTransform(l.end);
    if (!a || !b || !c) return;
    if (goal.positionWeight > 0.0f) {
        const Vec3 pa = a->position(), pb = b->position(), pc = c->position();
        // The weight moves the target rather than the joints: with the goal 0.4 from the animated
        // hand and a weight of 0.25, the limb is solved for a point 0.1 along the way.
        const Vec3 target = Vec3::LerpUnclamped(pc, goal.position, goal.positionWeight);
        // The animated bend, or the rig's own when the animated limb is straight.
        Vec3 bend = ik::Across(pb - pa, (pc - pa).Normalized());
        bend = bend.SqrMagnitude() > kTiny * kTiny ? bend.Normalized() : transform()->TransformDirection(restBend_[g]);
        // The knee or elbow hint: hints are numbered like the goals (left/right foot, left/right hand).
        const Hint& hint = hints_[g];
        if (hint.weight > 0.0f) {
            Vec3 dir = (target - pa).Normalized();
            // Only the part of the hint across the line to the target matters, since the middle
            // joint can only swing round that line. A hint lying on the line leaves the bend as it
            // was.
            Vec3 toHint = ik::Across(hint.position - pa, dir);
            if (toHint.SqrMagnitude() > kTiny * kTiny) {
                Vec3 blended = Vec3::LerpUnclamped(ik::Across(bend, dir).Normalized(), toHint.Normalized(), hint.weight);
                // Two opposite directions cancel out at weight 0.5; the hint decides then, so the
                // solver still gets a direction.
                bend = blended.SqrMagnitude() > kTiny * kTiny ? blended : toHint;
            }
        }
        ik::PoseTwoBone(*a, *b, *c, target, bend);
    }
    // Comes after the position solve, because turning the upper two joints carries the end joint
    // round with them and would spoil a rotation set earlier.
    if (goal.rotationWeight > 0.0f) c->SetRotation(Quat::Slerp(c->rotation(), goal.rotation, goal.rotationWeight));
}
