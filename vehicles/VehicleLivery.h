#pragma once
// A vehicle's paint and rims. `VehicleLivery` sits on a vehicle template's root: the name the garage
// stores its options under and the texture each garage option puts on the vehicle, by option position.
// `LiveryPart` marks a renderer that carries the paint or a rim. The garage's showroom and the race's
// grid paint the same parts the same way (see VehicleDescription).
#include <optional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/data/Registry.h"

class LiveryPart : public Component {
public:
    enum class Slot : int32_t { Body = 0, Rim = 1 };
    Slot slot = Slot::Body;
    template <class V> void Fields(V& v) { v("slot", slot); }
};

RL_ENUM_NAMES(LiveryPart::Slot, "Body", "Rim");

class VehicleLivery : public Component {
public:
    std::string vehicleName;          // the garage's name: suffix of "CurrentBodyColor" and "CurrentRim"
    std::vector<std::string> paints;  // texture of each garage colour option, by position
    std::vector<std::string> rims;    // texture of each garage rim option, by position
    template <class V> void Fields(V& v) {
        v("vehicleName", vehicleName);
        v("paints", paints);
        v("rims", rims);
    }

    // The textures by position for a slot.
    const std::vector<std::string>& options(LiveryPart::Slot slot) const {
        return slot == LiveryPart::Slot::Body ? paints : rims;
    }

    // Puts `texture` on every renderer of `slot` under `root` (inactive parts too); the number painted.
    static int Paint(GameObject& root, LiveryPart::Slot slot, const std::string& texture);
    // The texture the first renderer of `slot` shows, or nothing when the vehicle has no such part.
    static std::optional<std::string> TextureOf(const GameObject& root, LiveryPart::Slot slot);
};
