#include "platform/anim/AnimationSystem.h"

#include "platform/anim/Animator.h"

AnimationSystem* AnimationSystem::Get() {
    Engine* e = Engine::current();
    return e ? e->GetOrAddSystem<AnimationSystem>() : nullptr;
}

namespace {
bool gPosing = true;
}

void AnimationSystem::SetPosing(bool on) { gPosing = on; }
bool AnimationSystem::posing() { return gPosing; }

void AnimationSystem::FrameStart() {
    if (!gPosing) return;
    Engine::current()->FindObjectsOfType(scratch_);
    for (Animator* a : scratch_) a->RestoreAnimatedPose();
}

void AnimationSystem::AnimationUpdate() {
    if (!gPosing) return;
    // Held by reference: a handler may destroy an animator (or its object) in the middle of the pass.
    Engine::current()->FindObjectsOfType(scratch_);
    order_.assign(scratch_.begin(), scratch_.end());
    for (const Ref<Animator>& r : order_)
        if (Animator* a = r.get(); a && a->isActiveAndEnabled()) {
            a->RunIKPass();
            ++passes_;
        }
}
