/*
 * Builds the level grid from the mode and unlock value in the preference store, then carries a tap
 * through to the scene load. LoadLevel sets loading_, stores the index and starts loadScene, which
 * publishes its operation in async, where LoadingAd polls it. While loading_ is set, further taps
 * and Back are refused; only a failed load clears it.
 */
#include "game/shell/LevelSelection.h"

#include "game/GamePrefKeys.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

RL_COMPONENT(LevelSelection, "LevelSelection");

void LevelSelection::Start() {
    // Rebuild may already have run from outside before Start; building again would only repeat the
    // work.
    if (!built_) Rebuild();
}

void LevelSelection::Rebuild() {
    built_ = true;
    // Handlers of the previous build go first, otherwise they would pile up on the buttons with
    // each rebuild.
    for (auto& [button, id] : listeners_)
        if (Button* b = button.get()) b->onClick.RemoveListener(id);
    listeners_.clear();

    const std::string mode = Prefs::Get(PrefKeys::Mode);
    const bool mega = mode == PrefKeys::ModeMegaRamp;
    if (GameObject* g = mode_1.get()) g->SetActive(mega);
    if (GameObject* g = mode_2.get()) g->SetActive(!mega);
    LockUnlockLevels(Prefs::Get(PrefKeys::LevelUnlockKeyFor(mode), 0));
    // Stunt buttons store their index + 1: entry 0 of the stunt list is not reached from a button.
    auto& buttons = mega ? mode_1_levelButtons : mode_2_levelButtons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Button* b = buttons[i].get();
        if (!b) continue;
        // The third stunt button (i = 2) stores level 3, yet is unlocked by its position, from
        // unlock value 2 on.
        int level = static_cast<int>(i) + (mega ? 0 : 1);
        // The handler holds a Ref and looks the panel up at the tap, so a button that outlives the
        // panel does nothing.
        Ref<LevelSelection> self = this;
        int id = b->onClick.AddListener([self, level] {
            if (LevelSelection* s = self.get()) s->LoadLevel(level);
        });
        listeners_.push_back({buttons[i], id});
    }
}

void LevelSelection::LockUnlockLevels(int maxUnlockedLevel) {
    const std::string mode = Prefs::Get(PrefKeys::Mode);
    auto& buttons = mode == PrefKeys::ModeMegaRamp ? mode_1_levelButtons : mode_2_levelButtons;
    // A value of 0 leaves just the first button usable; a negative one locks the whole grid.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (Button* b = buttons[i].get()) b->SetInteractable(static_cast<int>(i) <= maxUnlockedLevel);
}

void LevelSelection::LoadLevel(int levelIndex) {
    if (loading_) return;  // one scene load, however often the button is tapped
    loading_ = true;
    const std::string mode = Prefs::Get(PrefKeys::Mode);
    Prefs::Set(PrefKeys::LevelKeyFor(mode), levelIndex);
    if (GameObject* p = loadingPanel.get()) p->SetActive(true);
    StartRoutine(loadScene());
}

Routine LevelSelection::loadScene() {
    // During this wait loading() is already true but async holds no new operation yet.
    co_await WaitSeconds(kLoadDelay);
    std::shared_ptr<AsyncOperation> op = Engine::current()->LoadSceneAsync(kRampScene);
    async = op;
    // The condition also moves the bar each time it is polled. As a named local it lives as long
    // as the routine waits on it.
    auto progressed = [this, op] {
        if (Image* bar = loadingBar.get()) bar->SetFillAmount(op->progress);
        return op->isDone;
    };
    co_await WaitUntil(progressed);
    if (op->failed) {
        Log::Error("The ramp scene could not be loaded; staying in the menu");
        if (GameObject* p = loadingPanel.get()) p->SetActive(false);
        loading_ = false;
    }
}

void LevelSelection::Update() {
    if (Input::GetKeyDown(KeyCode::Escape)) Back();
}

void LevelSelection::Back() {
    // Deactivating this object during a load would kill loadScene, and its failure branch could no
    // longer clear loading_.
    if (loading_) return;
    gameObject()->SetActive(false);
    if (GameObject* m = modePanel.get()) m->SetActive(true);
}
