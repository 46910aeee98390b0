/*
 * Plays a consent SDK from a script section and two stored preferences. Update turns the scripted
 * region and the stored status into a new status; a form turns a scripted answer into a stored
 * choice. Results are handed over through Post, so callers should rely on the callback and not on
 * the return. No status is held in memory: queries read the preference store again. On a fresh
 * store, Update has to finish before LoadAndShowConsentFormIfRequired can find a form to be due.
 */
#include "platform/sdk/Consent.h"

#include "platform/prefs/Prefs.h"
#include "platform/sdk/ConsentPrefKeys.h"
#include "platform/sdk/SdkRuntime.h"

namespace Sdk {
namespace {

constexpr const char* kSdk = "consent";

ConsentStatus Stored() {
    int v = Prefs::IsOpen() ? Prefs::Get(PrefKeys::SdkConsentStatus) : 0;
    // The range is checked before the cast, so a stored 7 or -1 reads as Unknown, as does a closed
    // store.
    return v >= 0 && v <= 3 ? static_cast<ConsentStatus>(v) : ConsentStatus::Unknown;
}

void Store(ConsentStatus s, bool personalised) {
    // With the store closed the write is dropped, so a form answer leaves no trace and
    // CanRequestAds stays false.
    if (!Prefs::IsOpen()) return;
    Prefs::Set(PrefKeys::SdkConsentStatus, static_cast<int>(s));
    Prefs::Set(PrefKeys::SdkConsentPersonalised, personalised ? 1 : 0);
    Prefs::Flush();
}

std::string Scripted(const char* key, const std::string& fallback) {
    const auto& c = Section("consent");
    return c.is_object() && c.contains(key) && c[key].is_string() ? c[key].get<std::string>() : fallback;
}
double Delay() {
    const auto& c = Section("consent");
    return c.is_object() ? c.value("delay", 0.2) : 0.2;
}

// Shows the form: the script decides the player's answer.
void RunForm(const char* call, std::function<void(std::optional<FormError>)> onDismissed) {
    const std::string answer = Scripted("form", "accept");
    LogCall(kSdk, call, {{"status", ConsentStatusName(Stored())}});
    After(Delay(), [answer, onDismissed] {
        Post(kSdk, "FormDismissed", {{"answer", answer}}, [answer, onDismissed] {
            std::optional<FormError> error;
            // Another answer, such as "dismiss", matches no branch: the stored status stays and
            // the callback gets no error.
            if (answer == "accept") Store(ConsentStatus::Obtained, true);
            else if (answer == "decline") Store(ConsentStatus::Obtained, false);
            else if (answer == "error") error = FormError{5, "The consent form could not be loaded."};
            if (onDismissed) onDismissed(error);
        });
    });
}

}  // namespace

const char* ConsentStatusName(ConsentStatus s) {
    switch (s) {
        case ConsentStatus::Unknown: return "unknown";
        case ConsentStatus::NotRequired: return "not_required";
        case ConsentStatus::Required: return "required";
        case ConsentStatus::Obtained: return "obtained";
    }
    return "unknown";
}

void ConsentInformation::Update(const ConsentRequestParameters& params, std::function<void(std::optional<FormError>)> onDone) {
    LogCall(kSdk, "RequestConsentInfoUpdate", {{"underAge", params.tagForUnderAgeOfConsent}});
    const std::string error = Scripted("updateError", "");
    const bool eea = Scripted("region", "eea") == "eea";
    After(Delay(), [error, eea, onDone] {
        Post(kSdk, "ConsentInfoUpdated", {{"error", error}}, [error, eea, onDone] {
            if (!error.empty()) {
                // A failed update returns before Store, so an Obtained status from an earlier run
                // still counts.
                if (onDone) onDone(FormError{1, error});
                return;
            }
            ConsentStatus s = Stored();
            // Outside the EEA even Obtained becomes NotRequired, so a later update with region
            // "eea" yields Required.
            if (!eea) s = ConsentStatus::NotRequired;
            else if (s != ConsentStatus::Obtained) s = ConsentStatus::Required;
            // Store writes both keys, so the earlier choice is passed back in; a plain false would
            // wipe an accepted form at each update.
            Store(s, Prefs::IsOpen() && Prefs::Get(PrefKeys::SdkConsentPersonalised, 0) == 1);
            if (onDone) onDone(std::nullopt);
        });
    });
}

ConsentStatus ConsentInformation::status() { return Stored(); }
bool ConsentInformation::CanRequestAds() {
    ConsentStatus s = Stored();
    return s == ConsentStatus::Obtained || s == ConsentStatus::NotRequired;
}
bool ConsentInformation::personalisedConsent() {
    if (Stored() == ConsentStatus::NotRequired) return true;
    return Prefs::IsOpen() && Prefs::Get(PrefKeys::SdkConsentPersonalised, 0) == 1;
}
void ConsentInformation::Reset() {
    LogCall(kSdk, "Reset");
    Store(ConsentStatus::Unknown, false);
}

void ConsentForm::LoadAndShowConsentFormIfRequired(std::function<void(std::optional<FormError>)> onDismissed) {
    if (Stored() != ConsentStatus::Required) {
        LogCall(kSdk, "LoadAndShowConsentFormIfRequired", {{"status", ConsentStatusName(Stored())}});
        Post(kSdk, "FormDismissed", {{"answer", "not_needed"}}, [onDismissed] {
            if (onDismissed) onDismissed(std::nullopt);
        });
        return;
    }
    RunForm("LoadAndShowConsentFormIfRequired", std::move(onDismissed));
}

// The status is not checked, so this form can run after Obtained and replace an earlier accept
// with a decline.
void ConsentForm::ShowPrivacyOptionsForm(std::function<void(std::optional<FormError>)> onDismissed) {
    RunForm("ShowPrivacyOptionsForm", std::move(onDismissed));
}

}  // namespace Sdk
