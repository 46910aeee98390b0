#pragma once
// The ad layer's shared enumerations and records. Enumerations are stored and compared as integers in
// declared order; scene files may also name them.
#include <string>
#include <vector>

#include "platform/data/Codec.h"

namespace Orvel {

enum class ADNetWork { VIDNET = 0, ADMOB = 1 };
enum class BannersPosition { Bottom = 0, Top = 1, BottomLeft = 2, BottomRight = 3, TopLeft = 4, TopRight = 5 };
enum class BannerType { SimpleBanner = 0, BannerRect = 1 };
enum class VideoRewardType { NONE = 0, EXTRA_TIME = 1, COINS = 2, XCOINS = 3, ONETIME_WEAPON = 4, XADS_FOR_WEAPON_UNLOCK = 5 };

// The networks tried, in order, for one full-screen request. A network may appear more than once.
struct AdNetworkSequence {
    std::vector<ADNetWork> adNetworks;
    template <class V> void Fields(V& v) { v("adNetworks", adNetworks); }
};

// Every watched rewarded ad pays this much currency, whichever network showed it.
inline constexpr int kRewardCurrency = 250;

// Raised on the facade once per rewarded ad the player watched to its reward. The currency listener
// (race/AdRewardPayout) pays and saves; the menu refreshes its display.
struct RewardEarned {
    ADNetWork network = ADNetWork::ADMOB;
    int amount = kRewardCurrency;
    int adId = 0;  // the shown ad, unique per network within a run
};

// Position integer 1..6 of a configured position; 0 for a value outside the enumeration.
int PositionInteger(BannersPosition p);
// The primary SDK's position code of a position integer; -1 outside 1..6.
int PrimaryPositionCode(int positionInteger);
// The secondary SDK's position code of a position integer; -1 outside 1..6.
int SecondaryPositionCode(int positionInteger);

}  // namespace Orvel

RL_ENUM_NAMES(Orvel::ADNetWork, "VIDNET", "ADMOB");
RL_ENUM_NAMES(Orvel::BannersPosition, "Bottom", "Top", "BottomLeft", "BottomRight", "TopLeft", "TopRight");
RL_ENUM_NAMES(Orvel::BannerType, "SimpleBanner", "BannerRect");
RL_ENUM_NAMES(Orvel::VideoRewardType, "NONE", "EXTRA_TIME", "COINS", "XCOINS", "ONETIME_WEAPON", "XADS_FOR_WEAPON_UNLOCK");
