#pragma once
// Pays what a finishing position earns into the store, once per race: the currency (counted into the
// lifetime total too), and the vehicle and track unlocks the player does not have yet.
#include <cstdint>
#include <string>
#include <vector>

#include "race/RaceRewards.h"

namespace Brumo {

class RaceRewardPayment {
public:
    // Pays the reward of position `pos` (from 1; entry 0 of `table` is first place). A position below 1 or
    // a second payment is refused with a line in the log; a position beyond the table pays nothing, but
    // counts as the race's payment.
    void Pay(const std::vector<RaceRewards>& table, int pos);

    // The currency the payment put into the store (0 before it, or when it paid none).
    int32_t currencyPaid() const { return currencyPaid_; }
    // The vehicle and track unlock keys the payment set (empty when it set none: no unlock in the table,
    // or one the player already had).
    const std::string& vehicleUnlocked() const { return vehicleUnlocked_; }
    const std::string& trackUnlocked() const { return trackUnlocked_; }
    bool paid() const { return paid_; }

private:
    int32_t currencyPaid_ = 0;
    std::string vehicleUnlocked_, trackUnlocked_;
    bool paid_ = false;
};

}  // namespace Brumo
