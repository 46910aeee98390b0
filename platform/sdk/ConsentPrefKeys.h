#pragma once
// The simulated consent SDK's own record, kept across runs as a phone keeps it.
#include "platform/prefs/PrefKey.h"

namespace PrefKeys {

// The consent status (0 unknown, 1 not required, 2 required, 3 obtained) and whether the form was answered
// with consent to personalised ads.
inline constexpr IntKey SdkConsentStatus{"sdk.consent.status", 0};
inline constexpr IntKey SdkConsentPersonalised{"sdk.consent.personalised", 0};

}  // namespace PrefKeys
