#pragma once
// What a view from an anchor on a vehicle sees of that vehicle's own body, and which of its parts the view
// leaves out so that none of them fills it: a part the eye is inside or whose surface reaches into the
// near plane would be cut open by the clipping (a dark plane across the screen), and a part just in front
// of the eye (a windscreen, a roof edge) would cover the road.
//
// Parts are the vehicle's mesh renderers, each taken as its mesh's bounding box carried by the part's
// transform (an oriented box, never smaller than the mesh), so a reshaped body is judged by what it is.
#include <array>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

class Camera;
class MeshRenderer;

namespace Brumo {

// A perspective view: where the eye is, where it looks (+Z of `rotation`), its vertical field of view in
// degrees, its width over height, and its near plane in metres.
struct ViewPose {
    Vec3 eye;
    Quat rotation = Quat::identity();
    float fieldOfView = 60.0f;
    float aspect = 16.0f / 9.0f;
    float nearClip = 0.3f;

    // The camera's own view settings at this eye and rotation.
    static ViewPose Of(const Camera& camera, const Vec3& eye, const Quat& rotation, float nearClip);
    // A world-space ray from the eye through a viewport point (0..1 each way, origin bottom-left).
    Vec3 Direction(float vx, float vy) const;
    // The near plane's corners in the world: bottom-left, bottom-right, top-right, top-left.
    std::array<Vec3, 4> NearCorners() const;
};

// An oriented box: its centre and its three half axes (each a direction times the half size).
struct PartBox {
    Vec3 center;
    std::array<Vec3, 3> half;

    // The mesh's local bounds carried by a local-to-world matrix.
    static PartBox From(const Bounds& local, const Mat4& localToWorld);
    // A renderer's box where it stands; an empty box at its position when it has no mesh.
    static PartBox Of(const MeshRenderer& renderer);
    bool Contains(const Vec3& p) const;
    // Distance along a unit ray to where it enters the box (0 when it starts inside); negative on a miss.
    float Enter(const Vec3& origin, const Vec3& direction) const;
};

namespace view_clearance {

// Whether the box meets the volume the camera clips away: the pyramid from the eye to the near plane
// (separating axes, so a box beside the pyramid, however near, is clear).
bool TouchesNearVolume(const ViewPose& view, const PartBox& box);

// The viewport points whose sight lines must not be blocked close to the eye: the middle of the view,
// from just under the horizon up, where the road and what is ahead are seen.
const std::vector<Vec2>& SightPoints();

// Whether a part of the body is to be left out of the view: it touches the near volume, or one of the
// sight lines enters it within `clearReach` metres.
bool Blocks(const ViewPose& view, const PartBox& box, float clearReach);

// The renderers under `root` (active or not, the root's own too) that the view leaves out, in hierarchy
// order.
std::vector<MeshRenderer*> PartsToHide(GameObject* root, const ViewPose& view, float clearReach);

}  // namespace view_clearance
}  // namespace Brumo
