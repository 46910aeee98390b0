#pragma once
// The in-game currency account: the spendable currency ("Currency") and the lifetime total
// ("TotalCurrency"), kept in the preference store and nowhere else, so no copy can drift from what is
// stored. Every operation reads the store and writes it back at once.
//
// The arithmetic saturates: the currency never goes below 0 nor wraps past the integer range, and the
// lifetime total never wraps either; a clamp is logged.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"

namespace Brumo {

class PlayerData : public Component {
public:
    static constexpr int32_t startingCurrency = 0;  // what a reset gives

    // The spendable currency and the lifetime total as stored now (the total defaults to the currency).
    static int32_t Currency();
    static int32_t TotalCurrency();

    // A first start (no "Currency" stored) resets the account; otherwise there is nothing to load.
    static void LoadCurrency();
    // Adds `amount`; the lifetime total grows too when addTotalAmount (race rewards, not ad payouts).
    static void AddCurrency(int32_t amount, bool addTotalAmount);
    // Subtracts `amount` when there is any currency, never below 0; the caller checks the price is
    // covered.
    static void DeductCurrency(int32_t amount);
    // Resets the account to the starting currency. Only the two currency keys are touched.
    static void ClearData();
    // Stores 1 under `name` (the unlock convention).
    static void Unlock(const std::string& name);

    // `a + b` held inside 0 .. INT32_MAX.
    static int32_t SaturatingAdd(int32_t a, int64_t b);

private:
    static void Save(int32_t currency, int32_t total);
};

}  // namespace Brumo
