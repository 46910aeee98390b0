/*
 * Turns race events into calls on the ad manager. The joiner registered below builds a listener
 * for the race it is given, and the listener's constructor subscribes four handlers to that race's
 * events. Each handler fetches the ad manager anew when its event fires and does nothing when
 * there is none.
 */
#include "game/shell/RaceAds.h"

#include "ads/AdManager.h"
#include "race/RaceEvents.h"

namespace Brumo {

namespace {
Orvel::AdManager* Ads() { return Orvel::AdManager::Instance(); }

// The variable exists for its initialiser: the call registers the joiner during static
// initialisation, before any race needs it.
[[maybe_unused]] const bool joined = RaceManager::AddJoiner(&RaceAds::Join);
}  // namespace

std::unique_ptr<RaceManager::Listener> RaceAds::Join(RaceManager& race) { return std::make_unique<RaceAds>(race); }

RaceAds::RaceAds(RaceManager& race) {
    RaceEvents& ev = race.events();
    // Owned by the race: its death ends the listening even while a handle lives on.
    opened_ = ev.opened.Subscribe(&race, [](const RaceOpened&) {
        if (Orvel::AdManager* ads = Ads()) {
            ads->HideAdmobBannerRectangle();
            ads->RequestInterstitial();
            ads->ShowBanner();
        }
    });
    pause_ = ev.pauseToggled.Subscribe(&race, [](const RacePauseToggled& e) {
        Orvel::AdManager* ads = Ads();
        if (!ads) return;
        if (e.paused) {
            ads->ExecuteSequence_Interstitial(0);
            ads->ShowAdmobBannerRectangle();
        } else {
            ads->HideAdmobBannerRectangle();
        }
    });
    hud_ = ev.hudShown.Subscribe(&race, [](const RaceHudShown&) {
        if (Orvel::AdManager* ads = Ads()) {
            ads->HideAdmobBannerRectangle();
            ads->HideBanner();
            // The rectangle and the first banner are gone even when the time check refuses the
            // second one.
            if (ads->ShowAdsForTimeCheck()) ads->ShowBanner02();
        }
    });
    leaving_ = ev.leavingToMenu.Subscribe(&race, [](const LeavingToMenu& e) {
        if (Orvel::AdManager* ads = Ads()) ads->ShowGarage = e.showGarage;
    });
}

}  // namespace Brumo
