/*
 * Finds the livery parts under a vehicle's root and writes or reads the texture of the renderer on
 * the same object.
 */
#include "vehicles/VehicleLivery.h"

#include "platform/render/MeshRenderer.h"

RL_COMPONENT(LiveryPart, "LiveryPart");
RL_COMPONENT(VehicleLivery, "VehicleLivery");

int VehicleLivery::Paint(GameObject& root, LiveryPart::Slot slot, const std::string& texture) {
    int painted = 0;
    for (LiveryPart* part : root.GetComponentsInChildren<LiveryPart>(true)) {
        if (part->slot != slot) continue;
        // A part without a renderer is skipped and not counted, so 0 can also mean that parts
        // exist but none could be painted.
        if (MeshRenderer* r = part->gameObject()->GetComponent<MeshRenderer>()) {
            // The paint textures carry the colour: the renderer's tint goes to white under them.
            r->material.texture = texture;
            r->material.color = Color::white();
            ++painted;
        }
    }
    return painted;
}

std::optional<std::string> VehicleLivery::TextureOf(const GameObject& root, LiveryPart::Slot slot) {
    // A matching part without a renderer does not end the search.
    for (LiveryPart* part : root.GetComponentsInChildren<LiveryPart>(true))
        if (part->slot == slot)
            if (MeshRenderer* r = part->gameObject()->GetComponent<MeshRenderer>()) return r->material.texture;
    return std::nullopt;
}
