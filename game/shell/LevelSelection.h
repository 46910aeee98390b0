#pragma once
// The level panel: the chosen mode's grid of level buttons, only the unlocked ones usable. A level button
// stores the level and loads the ramp scene behind the loading panel, whose bar shows the real progress
// of the load.
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Button;
class Image;

class LevelSelection : public Component {
public:
    static constexpr const char* kRampScene = "MegaRamp";
    static constexpr float kLoadDelay = 4.0f;  // game seconds of loading panel before the load starts

    std::vector<Ref<Button>> mode_1_levelButtons;  // mega-ramp levels, in level order
    std::vector<Ref<Button>> mode_2_levelButtons;  // stunt levels, in level order
    Ref<GameObject> mode_1;                        // the grid of the mega-ramp buttons
    Ref<GameObject> mode_2;                        // the grid of the stunt buttons
    Ref<GameObject> loadingPanel;
    Ref<Image> loadingBar;                         // optional; its fill follows the load
    Ref<GameObject> modePanel;                     // where the back button returns to
    std::shared_ptr<AsyncOperation> async;         // the running load of the ramp scene

    template <class V> void Fields(V& v) {
        v("mode_1_levelButtons", mode_1_levelButtons);
        v("mode_2_levelButtons", mode_2_levelButtons);
        v("mode_1", mode_1);
        v("mode_2", mode_2);
        v("loadingPanel", loadingPanel);
        v("loadingBar", loadingBar);
        v("modePanel", modePanel);
    }
    static void Methods(MethodTable<LevelSelection>& m) {
        m("LoadLevel", &LevelSelection::LoadLevel);
        m("LockUnlockLevels", &LevelSelection::LockUnlockLevels);
        m("Back", &LevelSelection::Back);
    }

    void Start() override;
    void Update() override;
    // Back to the mode panel (the back button and the back key); refused while the level loads.
    void Back();
    // Shows the stored mode's grid, makes its unlocked buttons usable and gives each button its handler.
    // Runs before the first frame and again when the mode panel opens the panel for another mode.
    void Rebuild();
    // Buttons 0 .. maxUnlockedLevel of the stored mode's grid are usable, the others not.
    void LockUnlockLevels(int maxUnlockedLevel);
    // Stores the level under the mode's level key and starts loading; a second tap while loading does
    // nothing.
    void LoadLevel(int levelIndex);
    bool loading() const { return loading_; }
    bool built() const { return built_; }

private:
    Routine loadScene();
    bool loading_ = false;
    bool built_ = false;
    std::vector<std::pair<Ref<Button>, int>> listeners_;  // handlers added by Rebuild, removed by the next
};
