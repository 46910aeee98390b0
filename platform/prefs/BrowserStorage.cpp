/*
 * Counts persist requests and, under Emscripten, passes them to a page hook.
 */
#include "platform/prefs/BrowserStorage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {
unsigned long g_requests = 0;
}

void BrowserStorage::Persist() {
    ++g_requests;
#ifdef __EMSCRIPTEN__
    // A page without the hook is skipped, though the request still counts.
    EM_ASM({ if (Module.ramplinePersist) Module.ramplinePersist(); });
#endif
}

unsigned long BrowserStorage::requests() { return g_requests; }
