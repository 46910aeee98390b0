#pragma once
// The markers above the racers: one over the player, one over each opponent, sized for the track. A
// track's scene name carries its size class: "GL" (or "gl") for the large tracks, "MC" (or "mc") for the
// largest; any other track has the standard size. The player's marker is a little wider than the others.
#include <string_view>

#include "platform/data/Registry.h"

class GameObject;

namespace Brumo {

class RaceMarkers {
public:
    static constexpr float kStandardSize = 150;
    static constexpr float kLargeTrackSize = 250;
    static constexpr float kLargestTrackSize = 300;
    static constexpr float kPlayerWidening = 30;

    // The width and depth of an opponent's marker on the track of this scene, in metres.
    static float OpponentSize(std::string_view sceneName);
    static float PlayerSize(std::string_view sceneName) { return OpponentSize(sceneName) + kPlayerWidening; }

    // Builds a marker from its template, flat (0.1 high) at the given width; null when there is none.
    static GameObject* Place(const TemplateRef& marker, float size);
};

}  // namespace Brumo
