#include "game/shell/MenuLinks.h"

#include "ads/AdManager.h"
#include "platform/app/Platform.h"
#include "platform/core/Log.h"

namespace MenuLinks {
namespace {
std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}
}  // namespace

// The links of the ad facade's settings (kept from the splash on); these constants only stand in for a
// scene started without the facade, or a facade whose settings leave the link empty.
std::string RateLink() {
    Orvel::AdManager* ads = Orvel::AdManager::Instance();
    return ads && !ads->RateLink.empty() ? ads->RateLink : std::string(kRateLink);
}
std::string MoreLink() {
    Orvel::AdManager* ads = Orvel::AdManager::Instance();
    return ads && !ads->MoreLink.empty() ? ads->MoreLink : std::string(kMoreLink);
}

bool Open(const std::string& url) {
    if (!Application::IsAllowedURL(url)) {
        Log::Error("Refusing to open the link \"{}\"", url);
        return false;
    }
    if (Opener()) return Opener()(url);
    return Application::OpenURL(url);
}

void SetOpenerForTests(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }
}  // namespace MenuLinks
