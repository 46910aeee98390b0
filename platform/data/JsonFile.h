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

// Reads a whole file given on the command line (an ad script, say) without ever throwing: a folder, a
// FIFO or a device is refused before it is opened for reading (a FIFO would wait forever), a file we may
// not read gives the system's reason, and a file longer than `maxBytes` is refused with both sizes.
// `error` names `path` and the reason.
bool ReadFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error);

// The line (from 1) on which the value at `path` ("actions[2].at", the form Parse reports) begins in
// the text of a document Parse accepted; 0 when there is no such value. Walks the text once, with no
// recursion.
std::size_t LineOf(std::string_view text, std::string_view path);
}  // namespace JsonFile
