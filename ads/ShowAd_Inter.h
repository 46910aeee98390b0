#pragma once
// Shows the second banner and, two seconds of game time after its object starts, an interstitial; only
// from the release date on.
#include "platform/core/Component.h"
#include "platform/data/Registry.h"

namespace Orvel {

class ShowAd_Inter : public Component {
public:
    void Start() override;
    void ShowAd();
};

}  // namespace Orvel
