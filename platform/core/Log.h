#pragma once
// The engine log. Every line goes to stderr (stdout is kept for the JSON line of headless runs) and
// to any active LogCapture, which tests use to assert on messages.
#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Write(LogLevel level, std::string_view message);
inline void Info(std::string_view m) { Write(LogLevel::Info, m); }
inline void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
inline void Error(std::string_view m) { Write(LogLevel::Error, m); }
template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void Warning(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...)); }
// Outside text quoted in a line (a name from a data file, a stored text, an argument) is cut to this many
// bytes, far above any text the game writes itself (racer names, layer names, paths), and the cut says
// how long the text was: "Brumo..." (10485760 bytes).
inline constexpr std::size_t kMaxQuotedBytes = 256;
// A whole line is cut to this, whatever it holds, so that no call site can make an unbounded line.
inline constexpr std::size_t kMaxLineBytes = 16384;
// `text` unchanged when it fits, else its first kMaxQuotedBytes bytes (never half a UTF-8 character)
// followed by "... (N bytes)".
std::string Clip(std::string_view text);
// `text` in double quotes, cut the same way: "abc" or "abc..." (N bytes).
std::string Quote(std::string_view text);
// Silences the stderr sink (captures still see every line). Benchmarks and quiet tools use it.
void SetQuiet(bool quiet);
}  // namespace Log

struct LogLine {
    LogLevel level;
    std::string text;
};

// Collects every log line written while it is alive. Captures nest.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    bool Contains(std::string_view text) const;  // any line containing text
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(LogLevel level) const;
    void Clear() { lines_.clear(); }

private:
    friend void Log::Write(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
};
