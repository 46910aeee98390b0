#pragma once
// Packaged resources under the assets folder: text by name ("RacerNames" -> assets/text/RacerNames.txt),
// templates by path ("PlayerVehicles/Car" -> assets/templates/PlayerVehicles/Car.json), and any other
// asset file by its path inside assets/. Names are resolved only inside assets/: absolute paths and ".."
// are refused with a log line.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// A parsed template file: one root object in the scene object format.
class Template {
public:
    std::string path;  // resource path, e.g. "PlayerVehicles/Car"
    std::string file;  // file it came from
    nlohmann::json root;
    std::string name() const;  // the root object's name
};

namespace Resources {
void SetRoot(std::string assetsDir);
const std::string& Root();
// The file for a path inside assets/, or nothing when the name is unsafe (logged).
std::optional<std::string> Resolve(std::string_view relativePath);
bool Exists(std::string_view relativePath);
std::optional<std::string> ReadFile(std::string_view relativePath);
// Text resource by name; nothing (with an error line) when absent.
std::optional<std::string> LoadText(std::string_view name);
// Template by path, parsed once and cached. nullptr with an error line naming the file when it cannot be
// read or is not a valid template.
const Template* LoadTemplate(std::string_view path);
bool TemplateExists(std::string_view path);
// A template from the text of its file, uncached; nullptr with `error` naming `file` when it is not one.
std::unique_ptr<Template> ParseTemplate(std::string_view text, std::string_view path, const std::string& file,
                                        std::string& error);
void ClearCache();
}  // namespace Resources
