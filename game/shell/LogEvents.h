#pragma once
// The game's analytics hook: events go to the engine log (information level), nowhere else.
#include <string>

class LogEvents {
public:
    static LogEvents* Instance();
    void EventStarted(const std::string& scene, const std::string& id, const std::string& value);
    void EventCompleted(const std::string& scene, const std::string& id, const std::string& value);
    void EventFailed(const std::string& scene, const std::string& id, const std::string& value);
    void Event(const std::string& scene, const std::string& id, const std::string& value);

private:
    static inline LogEvents* instance = nullptr;
};
