/*
 * Writes each event as one log line of scene, id and value, with a prefix that tells the four
 * kinds apart. No state is kept between calls, so a completed or failed event needs no started one
 * before it.
 */
#include "game/shell/LogEvents.h"

#include "platform/core/Log.h"

// The pointer is never null and stays owned here; callers must not delete it.
LogEvents* LogEvents::Instance() {
    static LogEvents hook;  // created on first use, lives for the whole run
    if (!instance) instance = &hook;
    return instance;
}

void LogEvents::EventStarted(const std::string& scene, const std::string& id, const std::string& value) {
    Log::Info("Event started: {} {} {}", scene, id, value);
}
void LogEvents::EventCompleted(const std::string& scene, const std::string& id, const std::string& value) {
    Log::Info("Event completed: {} {} {}", scene, id, value);
}
void LogEvents::EventFailed(const std::string& scene, const std::string& id, const std::string& value) {
    Log::Info("Event failed: {} {} {}", scene, id, value);
}
void LogEvents::Event(const std::string& scene, const std::string& id, const std::string& value) {
    Log::Info("Event: {} {} {}", scene, id, value);
}
