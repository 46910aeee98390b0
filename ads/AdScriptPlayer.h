#pragma once
// Plays the "actions" of the ad script (--ad-script): what the player and the game do, at seconds of
// real time since the run started. It drives the ad layer in headless runs and test scenes:
//   {"at": 1.0, "do": "privacy", "arg": "accept"}       answer the privacy panel ("accept" | "reject")
//   {"at": 2.0, "do": "ExecuteSequence_Rewarded", "arg": 0}
//   {"at": 2.0, "do": "ShowBanner"}                      any facade operation without arguments
//   {"at": 6.0, "do": "pause"} / {"do": "resume"}        the player leaves the app and comes back
//   {"at": 7.0, "do": "close"}                           the player presses the ad's close button
//   {"at": 8.0, "do": "timeScale", "arg": 0}             a pause panel stops game time
//   {"at": 9.0, "do": "loadScene", "arg": "Demo"}        the game moves on to another scene
#include <cstddef>

#include "platform/core/Component.h"
#include "platform/data/Registry.h"

namespace Orvel {

class AdScriptPlayer : public Component {
public:
    void Update() override;
    size_t actionsRun() const { return next_; }

private:
    size_t next_ = 0;
};

}  // namespace Orvel
