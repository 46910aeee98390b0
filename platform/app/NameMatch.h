#pragma once
// Names typed on the command line (scenes, race types, difficulties) matched against the names the game
// knows: letter case does not matter, and a name that is only a slip of the keyboard away from one is
// offered back as a "did you mean".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NameMatch {

// The index of the known name equal to `given` without regard to case; an exact match wins over one
// that differs only in case.
std::optional<size_t> Find(const std::vector<std::string>& known, std::string_view given);

// The known name closest to `given` (edits counted without regard to case), when it is close enough to
// be a slip: at most one edit for a name of up to four letters, two up to eight, three beyond. Empty when
// none is, or when two are equally close.
std::string Closest(const std::vector<std::string>& known, std::string_view given);

// " (did you mean \"NAME\"?)" for the closest name, or nothing.
std::string DidYouMean(const std::vector<std::string>& known, std::string_view given);

// Edits (insert, delete, replace, or swap two neighbours) from one text to the other, ignoring case.
size_t Distance(std::string_view a, std::string_view b);

}  // namespace NameMatch
