#include "race/PlayerData.h"

#include "platform/prefs/PrefKeys.h"
#include "platform/core/Log.h"
#include "platform/data/Registry.h"
#include "platform/prefs/Prefs.h"

namespace Brumo {

RL_COMPONENT(PlayerData, "PlayerData");

using PrefKeys::Currency;
using PrefKeys::TotalCurrency;

void PlayerData::LoadCurrency() {
    if (!Prefs::HasKey(Currency.name)) {
        ClearData();
        return;
    }
    currency = Prefs::GetInt(Currency.name, currency);
    // The total is loaded with the currency: an account that only ever deducted would otherwise write
    // the never-loaded 0 over the stored lifetime total.
    totalCurrency = Prefs::GetInt(TotalCurrency.name, currency);
}

void PlayerData::AddCurrency(int32_t amount, bool addTotalAmount) {
    currency = Prefs::GetInt(Currency.name, currency);
    int32_t total = Prefs::GetInt(TotalCurrency.name, currency);
    currency += amount;
    totalCurrency = addTotalAmount ? total + amount : total;
    SaveCurrency();
}

void PlayerData::DeductCurrency(int32_t amount) {
    currency = Prefs::GetInt(Currency.name, currency);
    totalCurrency = Prefs::GetInt(TotalCurrency.name, totalCurrency);
    if (currency > 0) currency -= amount;
    SaveCurrency();
}

void PlayerData::SaveCurrency() {
    Prefs::SetInt(Currency.name, currency);
    Prefs::SetInt(TotalCurrency.name, totalCurrency);
}

void PlayerData::ClearData() {
    // A first start used to empty the whole store here, taking the privacy answer and the level mode
    // written earlier in the same run with it. Only the account itself is reset.
    Prefs::DeleteKey(Currency.name);
    Prefs::DeleteKey(TotalCurrency.name);
    currency = startingCurrency;
    totalCurrency = startingCurrency;
    SaveCurrency();
    Log::Info("Player data has been reset.");
}

void PlayerData::Unlock(const std::string& name) { Prefs::SetInt(name, 1); }

}  // namespace Brumo
