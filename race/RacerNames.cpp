/*
 * Turns a block of text into a pool of names and deals them out. Load passes the resource's text
 * to Append, and Draw shrinks the pool by one entry per call; the pool belongs to the caller.
 */
#include "race/RacerNames.h"

#include <optional>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/data/Resources.h"

namespace Brumo {

void RacerNames::Append(const std::string& text, std::vector<std::string>& pool) {
    std::istringstream reader(text);
    std::string line;
    size_t number = 0;
    while (std::getline(reader, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (pool.size() < number) pool.push_back(line);
    }
}

bool RacerNames::Load(std::vector<std::string>& pool) {
    std::optional<std::string> text = Resources::Exists("text/RacerNames.txt") ? Resources::LoadText("RacerNames")
                                                                                 : std::nullopt;
    if (!text) {
        Log::Info("Names not found! Please add a .txt file named 'RacerNames' with a list of names to /Resources folder.");
        return false;
    }
    Append(*text, pool);
    return true;
}

bool RacerNames::Draw(std::vector<std::string>& pool, Random& random, std::string& name) {
    if (pool.empty()) return false;
    const int i = random.Range(0, static_cast<int>(pool.size()));
    name = pool[static_cast<size_t>(i)];
    pool.erase(pool.begin() + i);
    return true;
}

}  // namespace Brumo
