#pragma once
// Shows one camera of a set; an index outside the set leaves every camera off.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class CameraSwitcher : public Component {
public:
    std::vector<Ref<GameObject>> cams;
    template <class V> void Fields(V& v) { v("cams", cams); }
    static void Methods(MethodTable<CameraSwitcher>& m) { m("SwitchCam", &CameraSwitcher::SwitchCam); }
    void SwitchCam(int ind);
};
