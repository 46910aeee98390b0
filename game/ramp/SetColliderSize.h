#pragma once
// Fits the box collider of a UI element to its layout rectangle each time the element is enabled (touch
// areas that follow the layout). The box's depth is left as it is.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class SetColliderSize : public Component {
public:
    void OnEnable() override;
};
