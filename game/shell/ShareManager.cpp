/*
 * Handles the buttons for sharing, sound, mail, rating and rewarded ads. The sound flag lives in a
 * field, is stored as 1 or 0, and reaches the toggle and its label through one method, which Awake
 * and the button share. Sharing runs as a routine because the capture waits for the end of the
 * frame.
 */
#include "game/shell/ShareManager.h"

#include "ads/AdManager.h"
#include "game/shell/MenuLinks.h"
#include "game/shell/MenuRules.h"
#include "game/shell/ToggleLabel.h"
#include "platform/app/Platform.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "presentation/PresentationPrefKeys.h"

RL_COMPONENT(ShareManager, "ShareManager");

void ShareManager::Awake() {
    // The menu keeps its own sound toggle; here the scene's toggle stays as it was set.
    if (Engine::current()->activeScene().name == "CarMenu") return;
    // A missing key counts as on; a stored value counts as on only when it is 1.
    soundOn = !Prefs::HasKey(PrefKeys::SoundOn) || Prefs::Get(PrefKeys::SoundOn, 0) == 1;
    ShowSound();
}

void ShareManager::ShowSound() {
    Toggle* t = soundToggle.get();
    if (!t) return;
    // Set without notifying, since a change event bound to ToggleSound would flip the flag again.
    t->SetIsOnWithoutNotify(soundOn);
    ToggleLabel::Set(t, soundOn);
}

void ShareManager::ToggleSound() {
    soundOn = !soundOn;
    Prefs::Set(PrefKeys::SoundOn, soundOn ? 1 : 0);
    ShowSound();
}

void ShareManager::ShareApp() { StartRoutine(TakeSSAndShare()); }

std::string ShareManager::sharedImagePath() const { return Application::temporaryCachePath() + "/" + kShareImage; }

Routine ShareManager::TakeSSAndShare() {
    co_await EndOfFrame();
    Application::CaptureScreenshot(sharedImagePath());
    shareText += "\n" + MenuLinks::RateLink();
    Log::Info("Share Message: {}", shareText);
}

void ShareManager::SendMail() {
    // No mail opens when the rules return no link for these fields.
    if (auto link = MenuRules::MailLink(emailAddress, emailSubject, emailBody)) MenuLinks::Open(*link);
}

void ShareManager::OpenRateURL() { MenuLinks::Open(MenuLinks::RateLink()); }

void ShareManager::XReward() {
    if (Orvel::AdManager* ads = Singleton<Orvel::AdManager>::Instance()) ads->ExecuteSequence_Rewarded(0);
}
