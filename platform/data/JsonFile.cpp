#include "platform/data/JsonFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <vector>

using nlohmann::json;

namespace {

// Builds the document through the library's own DOM builder (which keeps its own stack, no recursion)
// and keeps, beside it, where in the document the parser is, so that an error can name the value.
class PathSax {
public:
    explicit PathSax(json& out) : dom_(out, false) {}

    bool null() { return Value() && dom_.null(); }
    bool boolean(bool v) { return Value() && dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return Value() && dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Value() && dom_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& s) { return Value() && dom_.number_float(v, s); }
    bool string(json::string_t& v) { return Value() && dom_.string(v); }
    bool binary(json::binary_t& v) { return Value() && dom_.binary(v); }
    bool start_object(std::size_t n) { return Open(false) && dom_.start_object(n); }
    bool key(json::string_t& k) {
        levels_.back().key = k;
        return dom_.key(k);
    }
    bool end_object() {
        levels_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return Open(true) && dom_.start_array(n); }
    bool end_array() {
        levels_.pop_back();
        return dom_.end_array();
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        position_ = position;
        // The parser stopped on a token it did not hand over: inside an array, that is the next element.
        Value();
        // The library's message starts with its own tag ("[json.exception.parse_error.101] "); the rest
        // reads well on its own.
        std::string what = ex.what();
        if (auto close = what.find("] "); what.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
            what.erase(0, close + 2);
        message_ = what;
        return false;
    }

    std::size_t position() const { return position_; }
    const std::string& message() const { return message_; }
    // "objects[2].components[0].mass": the value being read when the parse stopped.
    std::string Path() const {
        std::string p;
        for (const Level& l : levels_) {
            if (l.array) {
                if (l.count > 0) p += fmt::format("[{}]", l.count - 1);
            } else if (!l.key.empty()) {
                p += (p.empty() ? "" : ".") + l.key;
            }
        }
        return p;
    }

private:
    struct Level {
        bool array;
        std::string key;        // object: the key of the value being read
        std::size_t count = 0;  // array: elements begun so far
    };

    bool Value() {
        if (!levels_.empty() && levels_.back().array) ++levels_.back().count;
        return true;
    }
    bool Open(bool array) {
        Value();
        if (levels_.size() >= static_cast<std::size_t>(JsonFile::kMaxDepth)) {
            message_ = fmt::format("values nested deeper than {} levels", JsonFile::kMaxDepth);
            return false;
        }
        levels_.push_back({array, {}, 0});
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    std::vector<Level> levels_;
    std::size_t position_ = std::string::npos;
    std::string message_;
};

}  // namespace

bool JsonFile::Parse(std::string_view text, const std::string& file, json& out, std::string& error) {
    json doc;
    PathSax sax(doc);
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &sax);
    } catch (const std::exception& ex) {
        // The parser reports through the handler; this is for anything else (memory, say).
        error = fmt::format("{}: cannot be read: {}", file, ex.what());
        return false;
    }
    if (ok && sax.message().empty()) {
        out = std::move(doc);
        return true;
    }
    std::string where = file;
    if (sax.position() != std::string::npos) {
        const std::size_t at = std::min(sax.position(), text.size());
        std::size_t start = 0;
        if (at > 0) {
            if (std::size_t nl = text.rfind('\n', at - 1); nl != std::string_view::npos) start = nl + 1;
        }
        const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), '\n');
        where += fmt::format(", line {}, column {}", line, at - start);
    }
    if (std::string path = sax.Path(); !path.empty()) where += ", at " + path;
    // A depth error has no position: the parser stopped on its own handler's word, not on the text.
    error = sax.position() != std::string::npos ? fmt::format("{}: not valid JSON: {}", where, sax.message())
                                                : fmt::format("{}: {}", where, sax.message());
    return false;
}

bool JsonFile::ReadFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        error = fmt::format("{}: cannot be read ({})", path, std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = fmt::format("{}: cannot be read (not a regular file)", path);
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        error = fmt::format("{}: {} bytes is more than the {} a file of this kind may hold", path,
                            static_cast<std::uintmax_t>(st.st_size), maxBytes);
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = fmt::format("{}: cannot be read ({})", path, std::strerror(errno));
        return false;
    }
    std::string out;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = fmt::format("{}: cannot be read ({})", path, std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // The file may have grown since it was measured.
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
            error = fmt::format("{}: more than the {} bytes a file of this kind may hold", path, maxBytes);
            ::close(fd);
            return false;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    text = std::move(out);
    return true;
}

std::size_t JsonFile::LineOf(std::string_view text, std::string_view path) {
    // One level per open array or object: the key being read, or the index of the element.
    struct Level {
        bool array;
        std::string key;
        std::size_t count = 0;
    };
    std::vector<Level> levels;
    auto current = [&] {
        std::string p;
        for (const Level& l : levels) {
            if (l.array) p += fmt::format("[{}]", l.count - 1);
            else p += (p.empty() ? "" : ".") + l.key;
        }
        return p;
    };
    std::size_t line = 1;
    bool expectKey = false;  // inside an object, before the next key
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == ':') continue;
        if (c == ',') {
            if (!levels.empty() && !levels.back().array) expectKey = true;
            continue;
        }
        if (c == ']' || c == '}') {
            if (!levels.empty()) levels.pop_back();
            expectKey = false;
            continue;
        }
        // A string: a key or a value.
        std::string str;
        const bool isString = c == '"';
        if (isString) {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) str += text[++i];
                else str += text[i];
            }
            if (expectKey) {
                levels.back().key = std::move(str);
                expectKey = false;
                continue;
            }
        }
        // A value begins here.
        if (!levels.empty() && levels.back().array) ++levels.back().count;
        if (current() == path) return line;
        if (c == '[' || c == '{') {
            levels.push_back({c == '[', {}, 0});
            expectKey = c == '{';
        } else if (!isString) {
            while (i + 1 < text.size() && std::string_view(",]} \t\r\n").find(text[i + 1]) == std::string_view::npos) ++i;
        }
    }
    return 0;
}
