/*
 * Batches preference writes: FrameEnd flushes them once they have waited kMaxDelaySeconds, and the
 * scene, pause and quit hooks flush at once.
 */
#include "platform/app/PrefsSystem.h"

#include "platform/prefs/Prefs.h"

void PrefsSystem::FrameEnd() {
    if (!Prefs::HasPendingWrites()) {
        pendingSince_ = -1;
        return;
    }
    double now = Engine::current()->realtimeSinceStartup();
    // Later writes don't restart the wait; -1 means none is running.
    if (pendingSince_ < 0) pendingSince_ = now;
    if (now - pendingSince_ >= kMaxDelaySeconds) {
        Prefs::Flush();
        pendingSince_ = -1;
    }
}

void PrefsSystem::SceneLoaded() { Prefs::Flush(); }
void PrefsSystem::SceneUnloading() { Prefs::Flush(); }
void PrefsSystem::ApplicationPause(bool paused) {
    if (paused) Prefs::Flush();
}
void PrefsSystem::ApplicationQuit() { Prefs::Flush(); }
