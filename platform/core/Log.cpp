/*
 * Passes each message to the live LogCapture objects and then, unless quiet, to a stderr logger.
 * Captures add themselves to a shared list on construction and leave it on destruction. Write
 * fills them before it looks at the quiet flag, so silencing the output costs them nothing.
 */
#include "platform/core/Log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

namespace {
std::vector<LogCapture*>& Captures() {
    // Built on first use, so a capture or log call made during static initialization elsewhere
    // still finds a ready list.
    static std::vector<LogCapture*> captures;
    return captures;
}
bool g_quiet = false;

spdlog::logger& Logger() {
    // Created once, by the first message that is not silenced.
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = std::make_shared<spdlog::logger>("rampline", std::make_shared<spdlog::sinks::stderr_sink_st>());
        l->set_pattern("[%l] %v");
        l->set_level(spdlog::level::info);
        return l;
    }();
    return *logger;
}
}  // namespace

void Log::SetQuiet(bool quiet) { g_quiet = quiet; }

void Log::Write(LogLevel level, std::string_view message) {
    for (LogCapture* c : Captures()) c->lines_.push_back({level, std::string(message)});
    if (g_quiet) return;
    switch (level) {
        case LogLevel::Info: Logger().info("{}", message); break;
        case LogLevel::Warning: Logger().warn("{}", message); break;
        case LogLevel::Error: Logger().error("{}", message); break;
    }
}

LogCapture::LogCapture() { Captures().push_back(this); }
// Removal is by address, so captures need not end in reverse order of creation.
LogCapture::~LogCapture() { std::erase(Captures(), this); }

bool LogCapture::Contains(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}
bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(text) != std::string::npos;
    });
}
int LogCapture::Count(LogLevel level) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; }));
}
