/*
 * Turns a finishing position into stored currency and unlock keys, recording what it changed for
 * the getters.
 */
#include "race/RaceRewardPayment.h"

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "race/PlayerData.h"

namespace Brumo {

void RaceRewardPayment::Pay(const std::vector<RaceRewards>& table, int pos) {
    if (pos < 1) {
        Log::Error("No race reward for position {}: positions start at 1", pos);
        return;
    }
    if (paid_) {
        Log::Warning("Race rewards were already paid for this race");
        return;
    }
    // A position below 1 has already returned, so it leaves the payment open for a later valid
    // call.
    paid_ = true;
    // With pos at least 1, neither the cast nor the subtraction can wrap: position 3 needs three
    // entries and reads entry 2.
    if (table.size() < static_cast<size_t>(pos)) return;
    const RaceRewards& r = table[static_cast<size_t>(pos - 1)];
    if (r.currency > 0) {
        PlayerData::AddCurrency(r.currency, true);
        currencyPaid_ = r.currency;
        Log::Info("Reward Currency : {}", r.currency);
    }
    // An unlock the player already has stays as stored (a key the menu set to something else included).
    if (!r.vehicleUnlock.empty() && !Prefs::HasKey(r.vehicleUnlock)) {
        Prefs::SetInt(r.vehicleUnlock, 1);
        vehicleUnlocked_ = r.vehicleUnlock;
        Log::Info("Reward Vehicle : {}", r.vehicleUnlock);
    }
    // Tested after the vehicle key is stored, so a track key equal to it counts as already owned.
    if (!r.trackUnlock.empty() && !Prefs::HasKey(r.trackUnlock)) {
        Prefs::SetInt(r.trackUnlock, 1);
        trackUnlocked_ = r.trackUnlock;
        Log::Info("Reward Track : {}", r.trackUnlock);
    }
}

}  // namespace Brumo
