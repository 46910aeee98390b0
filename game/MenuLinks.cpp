/*
 * Hands out the menu's two links and opens a link only once Application::IsAllowedURL accepts it.
 */
#include "game/MenuLinks.h"

#include "platform/app/Platform.h"
#include "platform/core/Log.h"

namespace MenuLinks {
namespace {
std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}
}  // namespace

std::string RateLink() { return kRateLink; }
std::string MoreLink() { return kMoreLink; }

bool Open(const std::string& url) {
    if (!Application::IsAllowedURL(url)) {
        Log::Error("Refusing to open the link \"{}\"", url);
        return false;
    }
    // An empty std::function tests false, so the platform opens the link unless a replacement was
    // set.
    if (Opener()) return Opener()(url);
    return Application::OpenURL(url);
}

void SetOpenerForTests(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }
}  // namespace MenuLinks
