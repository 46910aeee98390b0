#pragma once
// The mode panel of the menu: a mode button stores the level mode and opens the level panel.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class ModeSelection : public Component {
public:
    Ref<GameObject> levelSelection;  // the level selection panel
    Ref<GameObject> mainPanel;       // the menu's main panel, hidden while the mode panel shows

    template <class V> void Fields(V& v) {
        v("levelSelection", levelSelection);
        v("mainPanel", mainPanel);
    }
    static void Methods(MethodTable<ModeSelection>& m) {
        m("SelectMode", &ModeSelection::SelectMode);
        m("Open", &ModeSelection::Open);
        m("Back", &ModeSelection::Back);
    }

    // The main panel's ramp button: the mode panel replaces the main panel.
    void Open();
    // The mode panel's back button (and the back key while it shows): back to the main panel.
    void Back();
    void OnEnable() override;
    void Update() override;

    // 1 stores "mode_1", 2 "mode_2"; any other value keeps the stored mode. Either way the mode panel
    // closes and the level panel opens.
    void SelectMode(int i);

private:
    uint64_t openedFrame_ = 0;
};
