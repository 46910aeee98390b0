#pragma once
// Parses the text of a data file (scenes, templates, the build list) without ever throwing or recursing:
// malformed text, a number no double can hold (1e400) and values nested deeper than kMaxDepth come back
// as one error line naming the file, the line and column, and the path of the value inside the file.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace JsonFile {
// Arrays and objects inside each other. The shipped scenes nest about 15 deep; every level of object
// children takes two (the "children" array and the object).
inline constexpr int kMaxDepth = 256;

// `out` holds the document when this returns true; `error` the reason when it returns false, e.g.
// "assets/scenes/Bad.json, line 3, column 40, at objects[0].components[1].mass: number overflow parsing '1e400'".
bool Parse(std::string_view text, const std::string& file, nlohmann::json& out, std::string& error);
}  // namespace JsonFile
