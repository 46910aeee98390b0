#pragma once
// Marks an anchor point on the player's vehicle as a fixed or first-person viewpoint of the player camera.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "presentation/PlayerCamera.h"

namespace Brumo {

class ChildCameraPosition : public Component {
public:
    PlayerCamera::CameraMode mode = PlayerCamera::CameraMode::Fixed;
    template <class V> void Fields(V& v) { v("mode", mode); }
};

}  // namespace Brumo
