#pragma once
// A checkpoint's trigger volume. Child 0 is the marker shown until the car passes, child 1 the one shown
// after; the handler remembers the checkpoint passed last.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Checkpoint_MegaRamp : public Component {
public:
    void OnTriggerEnter(Collider* other) override;
    bool passed() const { return passed_; }

private:
    bool passed_ = false;
};
