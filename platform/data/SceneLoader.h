#pragma once
// Builds scene objects from JSON. A scene file (assets/scenes/<Name>.json) is
//   {"objects": [ <object>, ... ]}
// and a template file (assets/templates/<path>.json) is one <object>:
//   {"name": "Car", "id": "car", "tag": "Player", "layer": "Default", "active": true,
//    "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//    "template": "PlayerVehicles/Car",            optional: start from a template...
//    "overrides": {"Rigidbody": {"mass": 900}},    ...and change fields of its root's components
//    "components": [{"type": "Rigidbody", "enabled": true, "mass": 1200}],
//    "children": [ <object>, ... ]}
// References between objects are ids ("car") or id paths ("car/Body/FinishCam") within one file.
// Objects are built staged (not awake, invisible); any error discards everything built and returns a
// message naming the file, the object and the field.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

class GameObject;
class Transform;
class Template;

namespace SceneLoader {
bool BuildScene(const std::string& sceneName, std::vector<GameObject*>& roots, std::string& error);
// The same from the text of a scene file; `file` names it in errors.
bool BuildSceneText(std::string_view text, const std::string& file, std::vector<GameObject*>& roots,
                    std::string& error);
bool BuildObjects(const nlohmann::json& objects, const std::string& file, std::vector<GameObject*>& roots,
                  std::string& error);
GameObject* BuildTemplate(const Template& t, Transform* parent, std::string& error);
// The loaded objects written back in the file format, through the component registry.
nlohmann::json Dump(const std::vector<GameObject*>& roots);
// The build list from assets/scenes/build.json.
std::vector<std::string> ReadBuildList(std::string& error);
}  // namespace SceneLoader
