#pragma once
// UTF-8 checks for text that comes from outside (the preference store, the command line) before it
// reaches JSON, the log or the screen.
#include <string>
#include <string_view>

namespace Utf8 {

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsValid(std::string_view text);
// `text` with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed subpart, the
// Unicode recommendation). Valid text comes back unchanged.
std::string Sanitized(std::string_view text);

}  // namespace Utf8
