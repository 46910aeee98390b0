#pragma once
// Runs the consent SDK of the primary network: the consent-information update, the consent form when one
// is required, the privacy-options form and reset.
#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/data/Registry.h"

namespace Orvel {

class GoogleMobileAdsConsentControllerSS : public Component {
public:
    // The consent SDK's status is obtained or not required.
    bool CanRequestAds() const;
    // Runs the consent flow; `onComplete` gets an error message, or "" on success.
    void GatherConsent(std::function<void(const std::string&)> onComplete);
    void ShowPrivacyOptionsForm(std::function<void(const std::string&)> onComplete);
    void ResetConsentInformation();
    void UpdatePrivacyButton() {}
    void UpdateErrorPopup(const std::string& message);
};

}  // namespace Orvel
