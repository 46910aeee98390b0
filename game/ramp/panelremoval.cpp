/*
 * Without an ad manager the ads are skipped, but the panel still opens and the sound is still
 * muted.
 */
#include "game/ramp/panelremoval.h"

#include "ads/AdManager.h"
#include "game/shell/SceneVolumeRestore.h"
#include "platform/audio/AudioListener.h"

RL_COMPONENT(panelremoval, "panelremoval");

void panelremoval::ContinueBtn() {
    if (Orvel::AdManager* ads = Singleton<Orvel::AdManager>::Instance()) {
        ads->ExecuteSequence_Interstitial(0);
        ads->ShowAdmobBannerRectangle();
    }
    if (GameObject* panel = LevelFailCompletePanel.get()) panel->SetActive(true);
    AudioListener::SetVolume(0.0f);
    // Goes with the mute above: without it the next scene would not know to bring the volume back.
    SceneVolumeRestore::ArmForNextScene();
}
