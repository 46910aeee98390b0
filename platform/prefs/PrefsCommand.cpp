/*
 * Runs one `prefs` command in stages: match the command word together with its exact word count,
 * answer the reads, check an edit's words, and only then touch the store. The reads return early,
 * so what follows them is an edit or a usage error. A checked key and value travel from the
 * parsing stage to the writing stage in one PrefEntry. A completed edit ends in FlushEdit, whose
 * result becomes the exit code.
 */
#include "platform/prefs/PrefsCommand.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>

#include "platform/core/Numbers.h"
#include "platform/core/Utf8.h"
#include "platform/prefs/Prefs.h"

namespace {

constexpr const char* kUsage =
    "usage: prefs list\n"
    "       prefs get KEY\n"
    "       prefs set KEY VALUE --int|--float|--string\n"
    "       prefs delete KEY\n"
    "       prefs delete-all\n";


// A float prints in the shortest form that reads back as the same float ("0.1", not "0.100000001").
std::string ValueText(const PrefEntry& e) {
    switch (e.kind) {
        case PrefKind::Int:
            return fmt::format("{}", e.intValue);
        case PrefKind::Float:
            return fmt::format("{}", e.floatValue);
        case PrefKind::String:
            return e.stringValue;
    }
    return "";
}

// `list` keeps one key per line: tabs, line breaks and backslashes inside keys and texts are escaped.
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            // Without this case a line break and a typed backslash followed by n would print
            // alike; with it the first gives \n and the second \\n.
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The whole text must be the number: no spaces, no trailing characters, no out-of-range value.
std::optional<int32_t> ParseInt(const std::string& text) { return Numbers::ParseInteger<int32_t>(text); }

std::optional<float> ParseFloat(const std::string& text) {
    float value = 0.0f;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so "1.5x" parses as 1.5 and is refused
    // because `ptr` falls short of `end`. 1e39 is too large for a float and fails through `ec`.
    // The words inf and nan do parse, hence the isfinite test.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

int Usage(std::ostream& err) {
    err << kUsage;
    return 2;
}

// Commits an edit; the command's whole point is that the change is on disk when it returns.
int FlushEdit(std::ostream& err) {
    Prefs::Flush();
    // Flush returns nothing, so writes still pending after it are the sign that the commit failed.
    if (Prefs::HasPendingWrites()) {
        err << "prefs: could not write " << Prefs::Path() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int RunPrefsCommand(const std::vector<std::string>& args) {
    return RunPrefsCommand(args, std::cout, std::cerr);
}

int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return Usage(err);
    const std::string& command = args[0];

    // The counts include the command word itself, so `get KEY` has two. IsLoaded is enough for a
    // read: it also holds for a file that could only be read, where the edits below are refused.
    const bool reading = (command == "list" && args.size() == 1) || (command == "get" && args.size() == 2);
    if (reading && !Prefs::IsLoaded()) {
        // An empty listing would say the store is empty; it is not, it could not be read.
        err << "prefs: the preference store " << Prefs::Path() << " could not be opened (see the error above)\n";
        return 1;
    }
    if (command == "list" && args.size() == 1) {
        for (const PrefEntry& e : Prefs::All()) {
            out << Escaped(e.key) << '\t' << PrefKindName(e.kind) << '\t' << Escaped(ValueText(e)) << '\n';
        }
        return 0;
    }
    if (command == "get" && args.size() == 2) {
        const std::optional<PrefEntry> e = Prefs::Find(args[1]);
        if (!e) {
            err << "prefs: no key \"" << args[1] << "\"\n";
            return 1;
        }
        out << ValueText(*e) << '\n';
        return 0;
    }

    // The edits. Everything is checked before anything is written.
    PrefEntry value;
    if (command == "set" && args.size() == 4) {
        value.key = args[1];
        if (!Utf8::IsValid(value.key)) {
            err << "prefs: the key is not valid UTF-8 text\n";
            return 2;
        }
        const std::string& text = args[2];
        const std::string& kind = args[3];
        if (kind == "--int") {
            const std::optional<int32_t> v = ParseInt(text);
            if (!v) {
                err << "prefs: \"" << text << "\" is not a 32-bit integer\n";
                return 2;
            }
            value.kind = PrefKind::Int;
            value.intValue = *v;
        } else if (kind == "--float") {
            const std::optional<float> v = ParseFloat(text);
            if (!v) {
                err << "prefs: \"" << text << "\" is not a finite 32-bit float\n";
                return 2;
            }
            value.kind = PrefKind::Float;
            value.floatValue = *v;
        } else if (kind == "--string") {
            // SetString would replace bad bytes with U+FFFD; refusing them here keeps the stored
            // text equal to the one given.
            if (!Utf8::IsValid(text)) {
                err << "prefs: the value is not valid UTF-8 text\n";
                return 2;
            }
            value.kind = PrefKind::String;
            value.stringValue = text;
        } else {
            return Usage(err);
        }
    } else if (!(command == "delete" && args.size() == 2) && !(command == "delete-all" && args.size() == 1)) {
        // Known commands with a wrong word count also end here, such as `list` followed by an
        // extra word.
        return Usage(err);
    }
    // With no open store a write stays in memory and would be lost when the process ends. The test
    // follows the argument checks, so a malformed edit exits 2 whatever state the store is in.
    if (!Prefs::IsOpen()) {
        err << "prefs: the preference store is not open, nothing was changed\n";
        return 1;
    }

    if (command == "set") {
        switch (value.kind) {
            case PrefKind::Int:
                Prefs::SetInt(value.key, value.intValue);
                break;
            case PrefKind::Float:
                Prefs::SetFloat(value.key, value.floatValue);
                break;
            case PrefKind::String:
                Prefs::SetString(value.key, value.stringValue);
                break;
        }
    } else if (command == "delete") {
        // DeleteKey returns nothing, so an absent key has to be noticed beforehand.
        if (!Prefs::HasKey(args[1])) {
            err << "prefs: no key \"" << args[1] << "\"\n";
            return 1;
        }
        Prefs::DeleteKey(args[1]);
    } else {
        // Only delete-all is left: the check before IsOpen has already returned for other
        // commands.
        Prefs::DeleteAll();
    }
    return FlushEdit(err);
}
