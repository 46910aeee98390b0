#pragma once
// The race's ads: listens to every race (it joins each race manager as it wakes, through a hook added at
// start-up) and turns the race's moments into the ad calls the game makes. The race and its HUD know
// nothing of the ad facade; without a facade the moments pass unanswered.
//
//   the race is set up   -> the rectangle banner goes, an interstitial is asked for, the banner shows
//   pause                -> the pause's interstitial sequence, the rectangle banner
//   back from the pause  -> the rectangle banner goes
//   the HUD comes up     -> the rectangle banner and the banner go; the second banner when its time has come
//   back to the menu     -> the menu opens on the garage, or not
#include <memory>

#include "platform/core/Signal.h"
#include "race/RaceManager.h"

namespace Brumo {

class RaceAds : public RaceManager::Listener {
public:
    explicit RaceAds(RaceManager& race);
    // The hook the game adds: one RaceAds per race.
    static std::unique_ptr<RaceManager::Listener> Join(RaceManager& race);

private:
    Subscription opened_, pause_, hud_, leaving_;
};

}  // namespace Brumo
