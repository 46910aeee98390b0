#pragma once
// The store, more-games and mail links of the menu and pause screens, and the one way they are opened:
// the application service, which refuses any scheme but https, mailto and the store schemes.
#include <functional>
#include <string>

namespace MenuLinks {
// The store page where the player rates the game, and the maker's other games.
inline constexpr const char* kRateLink = "market://details?id=com.rampline.game";
inline constexpr const char* kMoreLink = "https://play.google.com/store/apps/developer?id=Rampline";
// The ad facade's links (RateLink, MoreLink) when the facade is there; these without it.
std::string RateLink();
std::string MoreLink();
// Opens `url` through the application service; false (with an error line) when it is refused.
bool Open(const std::string& url);
// Tests see the link instead of a program being started; an empty function restores the service.
void SetOpenerForTests(std::function<bool(const std::string&)> opener);
}  // namespace MenuLinks
