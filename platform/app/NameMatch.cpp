/*
 * Matches a typed name against a list, first as a whole and then by how few edits lie between
 * them. Find answers with an index, while Closest scores the entries with Distance and DidYouMean
 * wraps its answer in a phrase. Nothing is kept between calls.
 */
#include "platform/app/NameMatch.h"

#include <algorithm>
#include <cctype>

namespace NameMatch {

namespace {
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}
size_t AllowedEdits(size_t length) { return length <= 4 ? 1 : length <= 8 ? 2 : 3; }
}  // namespace

std::optional<size_t> Find(const std::vector<std::string>& known, std::string_view given) {
    // Two passes, because a single one could stop too early: with "Easy" listed before "easy",
    // typing "easy" must give index 1, not 0.
    for (size_t i = 0; i < known.size(); ++i)
        if (known[i] == given) return i;
    for (size_t i = 0; i < known.size(); ++i)
        if (SameIgnoringCase(known[i], given)) return i;
    return std::nullopt;
}

size_t Distance(std::string_view a, std::string_view b) {
    // Optimal string alignment: three rows of the edit table are enough for the swap of two neighbours.
    const size_t n = b.size();
    // While row i is filled, cur is that row, prev is row i - 1 and before is row i - 2, first
    // read at i = 2.
    std::vector<size_t> before(n + 1), prev(n + 1), cur(n + 1);
    for (size_t j = 0; j <= n; ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= n; ++j) {
            const size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            // A swap builds on the cell two rows up and two columns left: "ab" against "ba" costs
            // 1 here, not the 2 of two replacements.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
                cur[j] = std::min(cur[j], before[j - 2] + 1);
        }
        // Rotates the rows without copying: prev ends up with the finished row, and cur with the
        // oldest one, to be overwritten.
        before.swap(prev);
        prev.swap(cur);
    }
    return prev[n];
}

std::string Closest(const std::vector<std::string>& known, std::string_view given) {
    if (given.empty()) return {};
    // Starts one past the limit so that the strict comparison still accepts the limit itself: five
    // typed letters allow 2 edits, so best starts at 3.
    size_t best = AllowedEdits(given.size()) + 1;
    const std::string* found = nullptr;
    bool tie = false;
    for (const std::string& name : known) {
        const size_t d = Distance(name, given);
        if (d < best) {
            best = d;
            found = &name;
            tie = false;
        } else if (d == best && found) {
            // A later, strictly closer name clears this again. A name listed twice ties with
            // itself and so is not offered.
            tie = true;
        }
    }
    return found && !tie ? *found : std::string();
}

std::string DidYouMean(const std::vector<std::string>& known, std::string_view given) {
    const std::string close = Closest(known, given);
    return close.empty() ? std::string() : " (did you mean \"" + close + "\"?)";
}

}  // namespace NameMatch
