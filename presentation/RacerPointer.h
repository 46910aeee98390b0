#pragma once
// A large flat marker above a racer for the minimap: held `height` metres above the racer's starting
// height, following it over the ground and turning with its yaw only. It lives on the "Minimap" layer,
// which only the minimap camera draws.
//
// The race manager instantiates one per racer, in the order of the racers; each marker takes the first
// racer that no other marker has taken, so marker k points at racer k without the race knowing this type.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace Brumo {

class RacerPointer : public Component {
public:
    Ref<GameObject> target;  // the racer's root
    float height = 25;
    float wantedHeight = 0;  // the world height the marker keeps
    template <class V> void Fields(V& v) {
        v("target", target);
        v("height", height);
    }

    // The racer's turn about the vertical axis alone: (0, y, 0, w) of its rotation, normalised. An
    // upside-down racer leaves almost nothing of it; below kYawEpsilon the previous yaw is kept.
    static constexpr float kYawEpsilon = 1e-4f;
    static Quat YawOnly(const Quat& rotation, const Quat& previous);

    void Start() override;
    void Update() override;
};

}  // namespace Brumo
