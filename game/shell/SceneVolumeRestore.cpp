/*
 * A one-shot flag on an engine system carries the request over to the next scene load, which then
 * applies the stored volume.
 */
#include "game/shell/SceneVolumeRestore.h"

#include "platform/audio/AudioListener.h"
#include "platform/prefs/Prefs.h"
#include "race/RacePrefKeys.h"

void SceneVolumeRestore::ArmForNextScene() {
    if (Engine* engine = Engine::current()) engine->GetOrAddSystem<SceneVolumeRestore>()->armed_ = true;
}

void SceneVolumeRestore::SceneLoaded() {
    if (!armed_) return;
    armed_ = false;
    AudioListener::SetVolume(Prefs::Get(PrefKeys::MasterVolume));
}
