#pragma once
// The in-game currency account: the spendable currency and the lifetime total, kept in static fields and
// mirrored to the preference store ("Currency", "TotalCurrency"). The store stays the authority: every
// operation that changes the account reads it back first.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"

namespace Brumo {

class PlayerData : public Component {
public:
    static inline int32_t startingCurrency = 0;  // what a reset gives
    static inline int32_t currency = 0;          // mirrors "Currency"
    static inline int32_t totalCurrency = 0;     // mirrors "TotalCurrency"

    // Reads the account, or resets it when "Currency" is absent (a first start).
    static void LoadCurrency();
    // Adds `amount`; the lifetime total grows too when addTotalAmount (race rewards, not ad payouts).
    static void AddCurrency(int32_t amount, bool addTotalAmount);
    // Subtracts `amount` when there is any currency; the caller checks the price is covered.
    static void DeductCurrency(int32_t amount);
    static void SaveCurrency();
    // Resets the account to the starting currency. Only the two currency keys are touched.
    static void ClearData();
    // Stores 1 under `name` (the unlock convention).
    static void Unlock(const std::string& name);
};

}  // namespace Brumo
