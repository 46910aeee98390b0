#pragma once
// How scenes and templates become objects. The engine owns objects and scene switching; building objects
// from files is the data layer's work (platform/data/SceneLoader), which installs itself here when the
// program starts, so the object model never depends on the file formats.
#include <string>
#include <vector>

class GameObject;
class Transform;
class Template;

struct SceneSource {
    // Builds a scene's root objects staged (not awake, invisible); false with a message on any error.
    bool (*buildScene)(const std::string& scene, std::vector<GameObject*>& roots, std::string& error) = nullptr;
    // Builds one template's root staged below `parent`; nullptr with a message on any error.
    GameObject* (*buildTemplate)(const Template& t, Transform* parent, std::string& error) = nullptr;

    static void Install(const SceneSource& source);
    static const SceneSource& Current();
};
