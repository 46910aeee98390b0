/*
 * Builds a model from a filtered copy of a vehicle template's JSON tree and dresses it with the
 * stored paint and rims. Build makes a single attempt, from Awake or an earlier caller, and sends
 * the tree through LooksOf before instantiating it under this object. Redress can then be repeated
 * on the same model.
 */
#include "vehicles/VehicleDisplay.h"

#include <array>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/data/Resources.h"

RL_COMPONENT(VehicleDisplay, "VehicleDisplay");

namespace {
constexpr std::array<std::string_view, 4> kSeen = {"MeshRenderer", "MeshFilter", "VehicleLivery", "LiveryPart"};

// A component that is not an object, or whose type is missing or not a string, counts as unseen
// and is dropped.
bool Seen(const nlohmann::json& component) {
    auto type = component.is_object() ? component.find("type") : component.end();
    if (type == component.end() || !type->is_string()) return false;
    const std::string& name = type->get_ref<const std::string&>();
    for (std::string_view s : kSeen)
        if (name == s) return true;
    return false;
}
}  // namespace

nlohmann::json VehicleDisplay::LooksOf(const nlohmann::json& object) {
    nlohmann::json out = nlohmann::json::object();
    if (!object.is_object()) return out;
    for (const char* key : {"name", "position", "rotation", "scale", "active"})
        if (auto it = object.find(key); it != object.end()) out[key] = *it;
    if (auto c = object.find("components"); c != object.end() && c->is_array()) {
        nlohmann::json kept = nlohmann::json::array();
        for (const nlohmann::json& comp : *c)
            if (Seen(comp)) kept.push_back(comp);
        if (!kept.empty()) out["components"] = std::move(kept);
    }
    if (auto ch = object.find("children"); ch != object.end() && ch->is_array()) {
        nlohmann::json kids = nlohmann::json::array();
        // Children stay even when nothing on them is drawn, because their placement carries the
        // objects below them.
        for (const nlohmann::json& child : *ch) kids.push_back(LooksOf(child));
        out["children"] = std::move(kids);
    }
    return out;
}

GameObject* VehicleDisplay::Build() {
    if (tried_) return model_.get();
    // Set before the work, so a failed build is neither retried nor logged again; later calls
    // return nullptr.
    tried_ = true;
    if (vehicle.empty() || !Resources::TemplateExists(vehicle)) {
        Log::Error("Vehicle on show \"{}\" names no vehicle template; nothing is shown", vehicle);
        return nullptr;
    }
    const Template* full = Resources::LoadTemplate(vehicle);
    if (!full) return nullptr;
    Template looks;
    looks.path = full->path;
    looks.file = full->file;
    looks.root = LooksOf(full->root);
    GameObject* go = Engine::current()->Instantiate(looks, transform());
    if (!go) return nullptr;
    // LooksOf kept the template root's own placement; clearing it puts the model at this object's
    // origin. The scale is left alone.
    go->transform()->SetLocalPosition(Vec3{});
    go->transform()->SetLocalRotation(Quat::identity());
    model_ = go;
    // Redress works on model_, so it must come after the assignment.
    Redress();
    return go;
}

void VehicleDisplay::Redress() {
    if (GameObject* go = model_.get()) description_ = VehicleDescription::Dress(*go, vehicle);
}
