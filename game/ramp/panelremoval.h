#pragma once
// The continue step after a result: an interstitial, the rectangle banner, and the combined result panel.
// It silences the game until the next scene, which restores the stored volume (SceneVolumeRestore).
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class panelremoval : public Component {
public:
    Ref<GameObject> LevelFailCompletePanel;
    template <class V> void Fields(V& v) { v("LevelFailCompletePanel", LevelFailCompletePanel); }
    static void Methods(MethodTable<panelremoval>& m) { m("ContinueBtn", &panelremoval::ContinueBtn); }
    void ContinueBtn();
};
