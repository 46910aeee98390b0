#pragma once
// The names the opponents race under: the lines of the "RacerNames" text (one name a line, the spaces of a
// name kept, a Windows line end dropped), handed out at random and each used once.
#include <string>
#include <vector>

#include "platform/core/Random.h"

namespace Brumo {

class RacerNames {
public:
    // The lines of `text`, appended to `pool` beyond the names it already has: a pool that came with the
    // scene keeps its own names for its first lines. An empty line is a name too (a nameless racer).
    static void Append(const std::string& text, std::vector<std::string>& pool);
    // Fills `pool` from the "RacerNames" resource; false, with the info line, when the game has none.
    static bool Load(std::vector<std::string>& pool);
    // A name drawn from the pool and taken out of it; false (no draw) when the pool is empty.
    static bool Draw(std::vector<std::string>& pool, Random& random, std::string& name);
};

}  // namespace Brumo
