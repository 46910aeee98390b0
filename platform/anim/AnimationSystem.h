#pragma once
// Runs the animators. At the start of every frame the joints go back to their animated pose; after the
// frame's updates and routines (and before LateUpdate, so cameras follow the final pose) each enabled
// animator runs its IK pass, in creation order. Added by the first Animator; a scene without one has no
// animation system at all.
#include <vector>

#include "platform/core/Engine.h"

class Animator;

class AnimationSystem : public EngineSystem {
public:
    // The current engine's animation system, added on first use.
    static AnimationSystem* Get();

    void FrameStart() override;
    void AnimationUpdate() override;

    // Passes run so far (one per animator per frame).
    uint64_t passes() const { return passes_; }

    // A headless run poses nothing: riders and drivers touch no physics and nobody sees them, so their IK
    // is switched off there (it was a quarter of a race's instructions). On by default.
    static void SetPosing(bool on);
    static bool posing();

private:
    std::vector<Animator*> scratch_;
    std::vector<Ref<Animator>> order_;
    uint64_t passes_ = 0;
};
