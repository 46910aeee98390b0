/*
 * Wraps the consent SDK's callback API so that a caller gets one string back: empty for success,
 * otherwise the error text. Gathering first updates the consent information and goes on to the
 * form only if ads still cannot be requested. Both flows call the caller's callback first and then
 * pass the same text to the pop-up hook, if the component's reference still holds.
 */
#include "ads/GoogleMobileAdsConsentControllerSS.h"

#include "platform/core/Log.h"
#include "platform/sdk/Consent.h"

namespace Orvel {

RL_COMPONENT(GoogleMobileAdsConsentControllerSS, "GoogleMobileAdsConsentControllerSS");

namespace {
// Turns "no error" into an empty string, which the callbacks and UpdateErrorPopup read as success.
std::string Text(const std::optional<Sdk::FormError>& e) { return e ? e->message : std::string(); }
}  // namespace

bool GoogleMobileAdsConsentControllerSS::CanRequestAds() const { return Sdk::ConsentInformation::CanRequestAds(); }

void GoogleMobileAdsConsentControllerSS::GatherConsent(std::function<void(const std::string&)> onComplete) {
    Log::Info("Gathering consent.");
    Ref<GoogleMobileAdsConsentControllerSS> self = this;
    // Shared ending for every path of the flow. It tests self only after onComplete has run, so a
    // callback that gets rid of the component does not lead to a call on it.
    auto done = [self, onComplete](const std::string& error) {
        if (onComplete) onComplete(error);
        if (self) self->UpdateErrorPopup(error);
    };
    Sdk::ConsentInformation::Update(Sdk::ConsentRequestParameters{false}, [done](std::optional<Sdk::FormError> error) {
        // A failed update ends the flow here with its message; no form is tried.
        if (error) return done(Text(error));
        // Consent already settled: finish with success and skip the form. Each branch returns, so
        // done runs once per update answer.
        if (Sdk::ConsentInformation::CanRequestAds()) return done("");
        Sdk::ConsentForm::LoadAndShowConsentFormIfRequired([done](std::optional<Sdk::FormError> formError) { done(Text(formError)); });
    });
}

void GoogleMobileAdsConsentControllerSS::ShowPrivacyOptionsForm(std::function<void(const std::string&)> onComplete) {
    Log::Info("Showing privacy options form.");
    Ref<GoogleMobileAdsConsentControllerSS> self = this;
    Sdk::ConsentForm::ShowPrivacyOptionsForm([self, onComplete](std::optional<Sdk::FormError> e) {
        if (onComplete) onComplete(Text(e));
        if (self) self->UpdateErrorPopup(Text(e));
    });
}

void GoogleMobileAdsConsentControllerSS::ResetConsentInformation() { Sdk::ConsentInformation::Reset(); }

void GoogleMobileAdsConsentControllerSS::UpdateErrorPopup(const std::string& message) {
    if (message.empty()) return;  // the pop-up hook shows nothing
}

}  // namespace Orvel
