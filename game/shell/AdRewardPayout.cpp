/*
 * Subscribes once to the ad manager's reward event; each reward is credited, flushed to storage,
 * counted and then displayed, in that order.
 */
#include "game/shell/AdRewardPayout.h"

#include "ads/AdManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Text.h"
#include "race/PlayerData.h"

namespace Brumo {

RL_COMPONENT(AdRewardPayout, "AdRewardPayout");

void AdRewardPayout::Start() {
    // The manager on the same object comes first, the shared instance is the fallback.
    Orvel::AdManager* ads = GetComponent<Orvel::AdManager>();
    if (!ads) ads = Orvel::AdManager::Instance();
    if (!ads) {
        Log::Warning("AdRewardPayout: no ad facade to listen to.");
        return;
    }
    sub_ = ads->rewardEarned.Subscribe(this, [this](const Orvel::RewardEarned& e) {
        PlayerData::AddCurrency(e.amount, false);
        Prefs::Flush();
        ++paid_;
        Engine::current()->report()["ad_rewards_credited"] = paid_;
        Show();
    });
    // Shows the stored balance before the first reward arrives.
    Show();
}

void AdRewardPayout::Show() {
    Engine::current()->report()["currency"] = PlayerData::Currency();
    if (currencyText) currencyText->text = "Currency: " + std::to_string(PlayerData::Currency());
}

}  // namespace Brumo
