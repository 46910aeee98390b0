/*
 * Works on the preference store directly. Adding and deducting read both values through Currency
 * and TotalCurrency, which replace a missing or negative one, then write both through Save, so the
 * next change also repairs a bad stored value.
 */
#include "race/PlayerData.h"

#include <algorithm>
#include <limits>

#include "platform/core/Log.h"
#include "platform/data/Registry.h"
#include "platform/prefs/Prefs.h"
#include "race/RacePrefKeys.h"

namespace Brumo {

RL_COMPONENT(PlayerData, "PlayerData");

constexpr const auto& kCurrency = PrefKeys::Currency;
constexpr const auto& kTotal = PrefKeys::TotalCurrency;

int32_t PlayerData::SaturatingAdd(int32_t a, int64_t b) {
    // Summing in 64 bits keeps the addition from overflowing before the clamp: 2147483647 + 1 is
    // held at 2147483647, and 5 + -8 at 0.
    const int64_t sum = static_cast<int64_t>(a) + b;
    const int64_t held = std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max());
    if (held != sum) Log::Warning("Currency {} + {} is out of range; it stays at {}", a, b, held);
    return static_cast<int32_t>(held);
}

int32_t PlayerData::Currency() {
    int32_t stored = Prefs::Get(kCurrency, startingCurrency);
    if (stored < 0) {
        Log::Warning("Stored currency {} is negative; it counts as 0", stored);
        return 0;
    }
    return stored;
}

int32_t PlayerData::TotalCurrency() {
    const int32_t currency = Currency();
    const int32_t stored = Prefs::Get(kTotal, currency);
    return stored < 0 ? currency : stored;
}

void PlayerData::LoadCurrency() {
    // Tests for the key, not the value, so an account spent down to 0 keeps its lifetime total.
    if (!Prefs::HasKey(kCurrency)) ClearData();
}

void PlayerData::AddCurrency(int32_t amount, bool addTotalAmount) {
    const int32_t currency = Currency();
    // Read before Save, because a missing total falls back to the currency: with 50 stored and 10
    // added, both become 60.
    const int32_t total = TotalCurrency();
    Save(SaturatingAdd(currency, amount), addTotalAmount ? SaturatingAdd(total, amount) : total);
}

void PlayerData::DeductCurrency(int32_t amount) {
    int32_t currency = Currency();
    // Widened before negating, since the lowest int32_t has no positive counterpart.
    if (currency > 0) currency = SaturatingAdd(currency, -static_cast<int64_t>(amount));
    Save(currency, TotalCurrency());
}

void PlayerData::Save(int32_t currency, int32_t total) {
    Prefs::Set(kCurrency, currency);
    Prefs::Set(kTotal, total);
}

void PlayerData::ClearData() {
    // A first start used to empty the whole store here, taking the privacy answer and the level mode
    // written earlier in the same run with it. Only the account itself is reset.
    Prefs::DeleteKey(kCurrency);
    Prefs::DeleteKey(kTotal);
    Save(startingCurrency, startingCurrency);
    Log::Info("Player data has been reset.");
}

void PlayerData::Unlock(const std::string& name) { Prefs::SetInt(name, 1); }

}  // namespace Brumo
