#include "platform/app/PrefsSystem.h"

#include "platform/prefs/BrowserStorage.h"
#include "platform/prefs/Prefs.h"

namespace {
// A commit, then (in a browser) the copy of the committed file into the browser's storage.
void Commit() {
    const bool had = Prefs::HasPendingWrites();
    Prefs::Flush();
    if (had) BrowserStorage::Persist();
}
}  // namespace

void PrefsSystem::FrameEnd() {
    if (!Prefs::HasPendingWrites()) {
        pendingSince_ = -1;
        return;
    }
    double now = Engine::current()->realtimeSinceStartup();
    if (pendingSince_ < 0) pendingSince_ = now;
    if (now - pendingSince_ >= kMaxDelaySeconds) {
        Commit();
        pendingSince_ = -1;
    }
}

void PrefsSystem::SceneLoaded() { Commit(); }
void PrefsSystem::SceneUnloading() { Commit(); }
void PrefsSystem::ApplicationPause(bool paused) {
    if (paused) Commit();
}
void PrefsSystem::ApplicationQuit() { Commit(); }
