#pragma once
// The control-mode button's icon: shows the mode a tap would switch to (touch buttons -> tilt -> steering
// wheel -> touch buttons).
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class TouchControls;

class ControlButton : public Component {
public:
    std::vector<std::string> controls;  // three sprites: touch buttons, tilt, steering wheel
    template <class V> void Fields(V& v) { v("controls", controls); }
    void Update() override;

private:
    Ref<TouchControls> touch_;
};
