#pragma once
// The simulated consent SDK: the consent-information update, the consent form when one is required, the
// privacy-options form and reset. Its status and the player's choice persist across runs (in the
// preference store, under keys of the SDK's own), as a phone's consent SDK keeps them.
//
// The script's "consent" section: {"region": "eea" | "other", "updateError": "text", "form": "accept" |
// "decline" | "dismiss" | "error", "delay": seconds}. In the EEA a first run needs the form; elsewhere
// consent is not required. "accept" and "decline" both settle the status (obtained) and differ in the
// choice; "dismiss" leaves it required.
#include <functional>
#include <optional>
#include <string>

namespace Sdk {

enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
const char* ConsentStatusName(ConsentStatus s);

struct FormError {
    int code = 0;
    std::string message;
};
struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
};

namespace ConsentInformation {
void Update(const ConsentRequestParameters& params, std::function<void(std::optional<FormError>)> onDone);
ConsentStatus status();
bool CanRequestAds();
// Whether the player agreed to personalised ads in the form (false until a form was accepted).
bool personalisedConsent();
void Reset();
}  // namespace ConsentInformation

namespace ConsentForm {
void LoadAndShowConsentFormIfRequired(std::function<void(std::optional<FormError>)> onDismissed);
void ShowPrivacyOptionsForm(std::function<void(std::optional<FormError>)> onDismissed);
}  // namespace ConsentForm

}  // namespace Sdk
