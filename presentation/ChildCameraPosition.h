#pragma once
// Marks an anchor point on the player's vehicle as a fixed or first-person viewpoint of the player camera,
// with the view's own near plane and how far ahead of the eye the view is kept clear of the body (parts of
// the vehicle that its sight lines meet nearer than `clearReach` metres are not drawn in this view, nor
// those the eye is inside or the near plane cuts; see ViewClearance).
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"
#include "presentation/PlayerCamera.h"

namespace Brumo {

class ChildCameraPosition : public Component {
public:
    PlayerCamera::CameraMode mode = PlayerCamera::CameraMode::Fixed;
    float nearClipPlane = 0.1f;  // metres
    float clearReach = 0.5f;     // metres; 0: only what the near plane would cut is left out
    template <class V> void Fields(V& v) {
        v("mode", mode);
        v("nearClipPlane", nearClipPlane);
        v("clearReach", clearReach);
    }
};

}  // namespace Brumo
