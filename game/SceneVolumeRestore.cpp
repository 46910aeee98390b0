/*
 * Carries a one-shot flag across a scene load on an engine system; arming twice before a load
 * still restores the volume once.
 */
#include "game/SceneVolumeRestore.h"

#include "platform/prefs/PrefKeys.h"
#include "platform/audio/AudioListener.h"
#include "platform/prefs/Prefs.h"

void SceneVolumeRestore::ArmForNextScene() {
    if (Engine* engine = Engine::current()) engine->GetOrAddSystem<SceneVolumeRestore>()->armed_ = true;
}

void SceneVolumeRestore::SceneLoaded() {
    if (!armed_) return;
    armed_ = false;
    AudioListener::SetVolume(Prefs::GetFloat(PrefKeys::MasterVolume.name, PrefKeys::MasterVolume.defaultValue));
}
