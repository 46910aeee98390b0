#pragma once
// Marks the parent of the grid spawn points. The race takes its spawn points from the container's
// descendants in hierarchy order; the fields are for the level editor.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace Brumo {
class SpawnpointContainer : public Component {
public:
    std::vector<Ref<GameObject>> spawnpoints;
    Color spawnpointColor{1, 0, 0, 0.5f};
    template <class V> void Fields(V& v) {
        v("spawnpoints", spawnpoints);
        v("spawnpointColor", spawnpointColor);
    }
};
}  // namespace Brumo
