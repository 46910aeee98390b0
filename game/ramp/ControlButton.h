#pragma once
// The control-mode button's icon: shows the mode a tap would switch to (touch buttons -> tilt -> steering
// wheel -> touch buttons), and names it on the button's caption, so the button says what a tap does.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "platform/ui/Text.h"

class TouchControls;

class ControlButton : public Component {
public:
    std::vector<std::string> controls;  // three sprites: touch buttons, tilt, steering wheel
    std::vector<std::string> captions;  // the same three modes in words; optional
    Ref<Text> caption;                  // where the word of the mode shown goes; optional
    template <class V> void Fields(V& v) {
        v("controls", controls);
        v("captions", captions);
        v("caption", caption);
    }
    void Update() override;

private:
    Ref<TouchControls> touch_;
};
