#include "ads/GDPRScript.h"

#include "ads/AdManager.h"
#include "ads/AdPrefKeys.h"
#include "platform/app/Platform.h"
#include "platform/core/GameObject.h"
#include "platform/prefs/Prefs.h"
#include "platform/sdk/Vidnet.h"

namespace Orvel {

RL_COMPONENT(GDPRScript, "GDPRScript");

void GDPRScript::Awake() {
    if (Prefs::Get(PrefKeys::Privacy) == 1) {
        if (PrivacyPanel) PrivacyPanel->SetActive(false);
        if (LoadingPanel) LoadingPanel->SetActive(true);
    }
}

void GDPRScript::Answer(bool accept) {
    Sdk::Vidnet::SetMetaData("gdpr", "consent", accept ? "true" : "false");
    Prefs::Set(PrefKeys::AdmobGdpr, accept ? 1 : 0);
    if (!accept) Prefs::Set(PrefKeys::GdprPenal, 1);
    Prefs::Set(PrefKeys::Privacy, 1);
    // The answer is on storage before anything acts on it, whichever it is.
    Prefs::Flush();
    if (PrivacyPanel) PrivacyPanel->SetActive(false);
    // Both answers go on to the loading panel: a rejecting player must not be left on an empty screen.
    if (LoadingPanel) LoadingPanel->SetActive(true);
    if (AdManager* ads = AdManager::Instance()) ads->OnPrivacyAnswered();
}

void GDPRScript::AcceptGdprButton() { Answer(true); }
void GDPRScript::RejectGdprButton() { Answer(false); }

void GDPRScript::PrivacyLink() {
    if (AdManager* ads = AdManager::Instance()) Application::OpenURL(ads->PrivacyPLink);
}

}  // namespace Orvel
