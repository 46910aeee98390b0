#include "game/shell/ModeSelection.h"

#include "game/GamePrefKeys.h"
#include "game/shell/LevelSelection.h"
#include "game/shell/MenuManager.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"

RL_COMPONENT(ModeSelection, "ModeSelection");

void ModeSelection::SelectMode(int i) {
    if (i == 1) Prefs::Set(PrefKeys::Mode, PrefKeys::ModeMegaRamp);
    else if (i == 2) Prefs::Set(PrefKeys::Mode, PrefKeys::ModeStunt);
    gameObject()->SetActive(false);
    if (GameObject* panel = levelSelection.get()) {
        panel->SetActive(true);
        // The panel may have been built for the other mode on an earlier visit: build it again for this one.
        // A panel opened for the first time builds itself before its first frame.
        if (auto* levels = panel->GetComponent<LevelSelection>(); levels && levels->built()) levels->Rebuild();
    }
}

void ModeSelection::Open() {
    if (MenuManager* menu = MenuManager::instance.get(); menu && (menu->LoadingNextLevel || menu->promptOpen())) return;
    if (GameObject* m = mainPanel.get()) m->SetActive(false);
    gameObject()->SetActive(true);
}

void ModeSelection::Back() {
    gameObject()->SetActive(false);
    if (GameObject* m = mainPanel.get()) m->SetActive(true);
}

void ModeSelection::OnEnable() { openedFrame_ = Engine::current()->frameCount(); }

void ModeSelection::Update() {
    // The key that brought the player back from the level panel in this frame does not count again.
    if (Input::GetKeyDown(KeyCode::Escape) && Engine::current()->frameCount() != openedFrame_) Back();
}
