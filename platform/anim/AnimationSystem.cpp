#include "platform/anim/AnimationSystem.h"

#include "platform/anim/Animator.h"

AnimationSystem* AnimationSystem::Get() {
    Engine* e = Engine::current();
    return e ? e->GetOrAddSystem<AnimationSystem>() : nullptr;
}

void AnimationSystem::FrameStart() {
    Engine::current()->FindObjectsOfType(scratch_);
    for (Animator* a : scratch_) a->RestoreAnimatedPose();
}

void AnimationSystem::AnimationUpdate() {
    // Held by reference: a handler may destroy an animator (or its object) in the middle of the pass.
    Engine::current()->FindObjectsOfType(scratch_);
    order_.assign(scratch_.begin(), scratch_.end());
    for (const Ref<Animator>& r : order_)
        if (Animator* a = r.get(); a && a->isActiveAndEnabled()) {
            a->RunIKPass();
            ++passes_;
        }
}
