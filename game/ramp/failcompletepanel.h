#pragma once
// The result image of a combined result panel: the complete picture when the race or the ramp level was
// passed, the fail picture otherwise (also when the scene has neither manager).
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class failcompletepanel : public Component {
public:
    std::string completeimage;  // sprites
    std::string failimage;
    template <class V> void Fields(V& v) {
        v("completeimage", completeimage);
        v("failimage", failimage);
    }
    void OnEnable() override;
};
