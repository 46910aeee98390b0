#pragma once
// Pays the rewarded ads: lives on the ad facade's object, hears the facade's RewardEarned and credits
// the currency at once (not counted into the lifetime total), then writes the store to storage so a
// reward the player has watched for is never lost. The menu's display refresh subscribes to the same
// event on its own.
#include "platform/core/Component.h"
#include "platform/core/Signal.h"
#include "platform/data/Registry.h"

class Text;

namespace Brumo {

class AdRewardPayout : public Component {
public:
    // Optional label that shows the currency (a test scene's stand-in for the menu's display).
    Ref<Text> currencyText;
    template <class V> void Fields(V& v) { v("currencyText", currencyText); }

    void Start() override;
    int paid() const { return paid_; }

private:
    void Show();
    Subscription sub_;
    int paid_ = 0;
};

}  // namespace Brumo
