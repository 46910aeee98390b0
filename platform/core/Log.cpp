/*
 * Turns each log message into one bounded line and hands it to the registered captures, then to
 * stderr through spdlog. Clip and Quote shorten outside text before it goes into a message, while
 * Write caps the finished line, both through the same UTF-8-aware cut. A capture receives lines
 * from its construction until its destruction.
 */
#include "platform/core/Log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> captures;
    return captures;
}
bool g_quiet = false;

spdlog::logger& Logger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        // The sink is the unlocked `_st` kind, so calls must stay under the mutex that Write
        // holds.
        auto l = std::make_shared<spdlog::logger>("rampline", std::make_shared<spdlog::sinks::stderr_sink_st>());
        l->set_pattern("[%l] %v");
        l->set_level(spdlog::level::info);
        return l;
    }();
    return *logger;
}
}  // namespace

void Log::SetQuiet(bool quiet) { g_quiet = quiet; }

namespace {
// The length of the longest prefix of `text` of at most `limit` bytes that does not end inside a UTF-8
// character.
std::size_t Cut(std::string_view text, std::size_t limit) {
    // With "aé" (bytes 61 C3 A9) and limit 2, n starts on A9, a continuation byte, and backs off
    // to 1, keeping just "a". When the whole text fits, n equals its size and no byte is read.
    std::size_t n = std::min(limit, text.size());
    // Back off continuation bytes (10xxxxxx) so that the cut lands on the start of a character.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}
}  // namespace

std::string Log::Clip(std::string_view text) {
    if (text.size() <= kMaxQuotedBytes) return std::string(text);
    return fmt::format("{}... ({} bytes)", text.substr(0, Cut(text, kMaxQuotedBytes)), text.size());
}

std::string Log::Quote(std::string_view text) {
    if (text.size() <= kMaxQuotedBytes) return fmt::format("\"{}\"", text);
    return fmt::format("\"{}...\" ({} bytes)", text.substr(0, Cut(text, kMaxQuotedBytes)), text.size());
}

void Log::Write(LogLevel level, std::string_view whole) {
    std::string cut;
    // The suffix comes on top of kMaxLineBytes, so a cut line ends up slightly longer than the
    // limit.
    if (whole.size() > kMaxLineBytes) cut = fmt::format("{}... (line of {} bytes cut)", whole.substr(0, Cut(whole, kMaxLineBytes)), whole.size());
    const std::string_view message = cut.empty() ? whole : std::string_view(cut);
    // Vehicles' steps on the worker threads may log too: one line at a time.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // Captures are filled before the quiet check, so they still get lines when stderr is silenced.
    for (LogCapture* c : Captures()) c->lines_.push_back({level, std::string(message)});
    if (g_quiet) return;
    switch (level) {
        // Passing the message as an argument keeps braces in it from being parsed as a format.
        case LogLevel::Info: Logger().info("{}", message); break;
        case LogLevel::Warning: Logger().warn("{}", message); break;
        case LogLevel::Error: Logger().error("{}", message); break;
    }
}

LogCapture::LogCapture() { Captures().push_back(this); }
// Erases by value, so captures may end in any order.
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
